#pragma once
// Adds up the area of every paint a widget gets: what a tick costs the
// window system, in pixels.
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRect>

class PaintMeter : public QObject {
public:
    double pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) pixels += double(r.width()) * r.height();
        return false;
    }
};
