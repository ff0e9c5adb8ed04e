#pragma once
// What a drawing surface paints on: a window's or picture's backing image, or
// a printer page. Only curve/ sees this header, not the programs.

#include <QPaintDevice>
#include <QRect>
#include <QRgb>
#include <QSizeF>
#include <memory>

#include "curve/drawing/device_dot.h"

namespace pendara::drawing {

class SurfaceDevice {
public:
    virtual ~SurfaceDevice() = default;
    virtual QPaintDevice* paintDevice() = 0;
    // Before the surface reads the device's measures and draws on it.
    virtual void beforeDrawing() {}
    // Device dots per twip (1/15 on a 96 dpi screen, 5/6 on a 1200 dpi page).
    virtual double dotsPerTwip() const = 0;
    // Size of the drawing area in twips.
    virtual QSizeF sizeTwips() const = 0;
    // Called after drawing with the device rectangle that changed, so that a
    // window copies just that part to the screen.
    virtual void touched(const QRect& deviceRect) { (void)deviceRect; }
    // The same after one one-dot line from a to b in an opaque colour, its
    // dots those of LineDots, all of them inside box.
    virtual void lineTouched(DeviceDot a, DeviceDot b, QRgb colour, const QRect& box) {
        (void)a;
        (void)b;
        (void)colour;
        touched(box);
    }
    // Takes a long polyline whose dots all lie in box, in the colour, where
    // the device draws such lines its own way; nullptr leaves it to the
    // surface (raster images) or to the paint engine.
    virtual std::unique_ptr<DotSink> dotSink(const QRect& box, QRgb colour) {
        (void)box;
        (void)colour;
        return nullptr;
    }
};

}  // namespace pendara::drawing
