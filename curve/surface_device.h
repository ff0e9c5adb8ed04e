#pragma once
// What a drawing surface paints on: a window's or picture's backing image, or
// a printer page. Only the toolkit layer sees this header.

#include <QPaintDevice>
#include <QRect>
#include <QSizeF>

namespace pendara {

class SurfaceDevice {
public:
    virtual ~SurfaceDevice() = default;
    virtual QPaintDevice* paintDevice() = 0;
    // Device dots per twip (1/15 on a 96 dpi screen, 5/6 on a 1200 dpi page).
    virtual double dotsPerTwip() const = 0;
    // Size of the drawing area in twips.
    virtual QSizeF sizeTwips() const = 0;
    // Called after drawing with the device rectangle that changed, so that a
    // window copies just that part to the screen.
    virtual void touched(const QRect& deviceRect) { (void)deviceRect; }
};

}  // namespace pendara
