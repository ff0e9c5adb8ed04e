#pragma once
// The persistent backing image of a window or picture area (AutoRedraw): what
// is drawn stays in the image, and the widget copies back only what changed.

#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "curve/drawing/surface_device.h"

namespace pendara::drawing {

class ImageDevice final : public SurfaceDevice {
public:
    explicit ImageDevice(QWidget* widget);

    QPaintDevice* paintDevice() override { return &image_; }
    double dotsPerTwip() const override;
    QSizeF sizeTwips() const override;
    void touched(const QRect& deviceRect) override;
    void lineTouched(DeviceDot a, DeviceDot b, QRgb colour, const QRect& box) override;
    // Where a tick draws straight to the screen: takes the changed logical
    // rectangle and says whether it did; otherwise handBack runs before the
    // widget repaints.
    std::function<bool(const QRect&)> straight;
    // The same for a one-dot line, its ends and colour: what goes to the
    // screen then is its dots, not the box around them.
    std::function<bool(const QLine&, QRgb)> straightLine;
    std::function<void()> handBack;

    // Follows the widget's size, keeping what was drawn.
    void resize(const QSize& pixels, const QColor& fill);
    const QImage& image() const { return image_; }
    QImage& image() { return image_; }
    // Device pixels per logical pixel: the image holds device pixels, so that
    // lines stay one dot wide and crisp on a scaled screen.
    double ratio() const;
    // The drawing's size against the screen's: below 1 where a window shows
    // what it draws in twips smaller than the screen's resolution would
    // (a window fitted into a smaller one). 1 unless set.
    void setScale(double scale);
    double scale() const { return scale_; }
    // Copies the part of the image under the logical rectangle r.
    void paint(QPainter& p, const QRect& r) const;
    // The image under the widget, for tests and screenshots.
    QImage visible() const;

private:
    void setResolution(QImage& image) const;
    QPointer<QWidget> widget_;
    QImage image_;
    double scale_ = 1;
};

}  // namespace pendara::drawing
