#pragma once
// The page as a paint device and as the drawing surface's device: sized by
// the page's setup, drawn through the page engine, a long line's dots going
// to the page's mask.

#include <QPaintDevice>
#include <memory>

#include "curve/drawing/surface_device.h"
#include "curve/print/page.h"
#include "curve/print/page_engine.h"

namespace pendara::print {

class PageDevice final : public QPaintDevice, public drawing::SurfaceDevice {
public:
    explicit PageDevice(Page& page) : page_(page), engine_(page) {}
    ~PageDevice() override = default;

    QPaintEngine* paintEngine() const override { return const_cast<PageEngine*>(&engine_); }
    QPaintDevice* paintDevice() override { return this; }
    double dotsPerTwip() const override;
    QSizeF sizeTwips() const override;
    std::unique_ptr<drawing::DotSink> dotSink(const QRect& box, QRgb colour) override;

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    Page& page_;
    PageEngine engine_;
};

}  // namespace pendara::print
