#include "curve/native/pointer.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QObject>
#include <QWindow>

namespace pendara::native {
namespace {

// Longest time the position goes on from events alone.
constexpr qint64 kAskAtLeastEveryMs = 500;

class PointerTracker final : public QObject {
public:
    PointerTracker() { qGuiApp->installEventFilter(this); }

    QPoint position() {
        if (!inside_ || !asked_.isValid() || asked_.elapsed() >= kAskAtLeastEveryMs) {
            position_ = QCursor::pos();
            asked_.start();
        }
        return position_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!qobject_cast<QWindow*>(watched)) return false;
        switch (e->type()) {
        case QEvent::Enter:
            inside_ = true;
            position_ = static_cast<QEnterEvent*>(e)->globalPosition().toPoint();
            break;
        case QEvent::Leave:
            inside_ = false;
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            if (inside_) position_ = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool inside_ = false;
    QPoint position_;
    QElapsedTimer asked_;
};

}  // namespace

QPoint PointerPosition() {
    // Elsewhere the platform's own answer costs no round trip, or is all
    // there is.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return QCursor::pos();
    static PointerTracker* tracker = new PointerTracker;  // lives as long as the application's events
    return tracker->position();
}

}  // namespace pendara::native
