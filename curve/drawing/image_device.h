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
    void beforeDrawing() override { followShownRatio(); }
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
    // The dots per pixel to keep the drawing in, given the screen the
    // widget shows on and the ratio Qt paints it at; that ratio when unset.
    std::function<double(const QScreen*, double)> drawingRatio;

    // Follows the widget's size, keeping what was drawn.
    void resize(const QSize& pixels, const QColor& fill);
    const QImage& image() const { return image_; }
    QImage& image() { return image_; }
    // Image dots per logical pixel: the image holds device pixels, so that
    // lines stay one dot wide and crisp on a scaled screen (or, where
    // drawingRatio says so, fewer, each shown as several).
    double ratio() const { return ratio_; }
    // The widget now shows at another ratio (moved to a screen of another
    // scale, the screen's scale changed, or first shown where the scale is
    // below 1): the image takes it, what was drawn resampled to the new
    // dots. True when it changed.
    bool followShownRatio();
    // The drawing's size against the screen's: below 1 where a window shows
    // what it draws in twips smaller than the screen's resolution would
    // (a window fitted into a smaller one). 1 unless set.
    void setScale(double scale);
    double scale() const { return scale_; }
    // The part of the widget that holds every device dot under the logical
    // rectangle r: r itself on a screen of ratio 1, else r grown to whole
    // device dots. A clip of r itself would round its edges to device dots,
    // and two rectangles meeting between dots would each leave out the dots
    // on their shared edge.
    QRectF shownArea(const QRect& r) const;
    // Clips to shownArea(r) and copies the image's dots there, one to one.
    void paint(QPainter& p, const QRect& r) const;
    // The image under the widget, for tests and screenshots.
    QImage visible() const;

private:
    void setResolution(QImage& image) const;
    double shownRatio() const;
    QPointer<QWidget> widget_;
    QImage image_;
    double ratio_ = 1;
    double scale_ = 1;
};

}  // namespace pendara::drawing
