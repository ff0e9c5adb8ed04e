#pragma once
// The persistent backing image of a window or picture area (AutoRedraw): what
// is drawn stays in the image, and the widget copies back only what changed.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "curve/surface_device.h"

namespace pendara {

class ImageDevice final : public SurfaceDevice {
public:
    explicit ImageDevice(QWidget* widget);

    QPaintDevice* paintDevice() override { return &image_; }
    double dotsPerTwip() const override;
    QSizeF sizeTwips() const override;
    void touched(const QRect& deviceRect) override;

    // Follows the widget's size, keeping what was drawn.
    void resize(const QSize& pixels, const QColor& fill);
    const QImage& image() const { return image_; }

private:
    QPointer<QWidget> widget_;
    QImage image_;
};

}  // namespace pendara
