/*
 * Answers the questions of Qt and the drawing surface about size and resolution from one page
 * setup, so that pixels, millimetres and twips agree. For a long line, dotSink begins the page and
 * then picks a sink: PageDots where dots can be set directly, one that discards them when the page
 * is lost, or null.
 */
#include "curve/print/page_device.h"

#include <climits>
#include <new>
#include <optional>

#include "curve/print/page_dots.h"

namespace pendara::print {

std::unique_ptr<drawing::DotSink> PageDevice::dotSink(const QRect& box, QRgb colour) {
    page_.BeginPage();
    QPainter* t = page_.Drawing();
    // A page that cannot be printed takes the line and draws nothing, as
    // its engine would, without the line being drawn point by point first.
    struct Nowhere final : drawing::DotSink {
        void Begin(drawing::DeviceDot, drawing::DeviceDot, std::optional<drawing::DeviceDot>) override {}
        void LineTo(drawing::DeviceDot) override {}
        void Finish() override {}
    };
    if (!t) return std::make_unique<Nowhere>();
    // PageDots counts in device dots from the page's corner; a transform on the painter would move
    // what it draws.
    if (!t->transform().isIdentity()) return nullptr;
    // Clipping bounds the memory: 2400 by 3000 dots take 912,000 bytes of mask and 7,200,000 bytes
    // of step table.
    const QRect area = box.intersected(QRect(QPoint(0, 0), page_.Setup().dots));
    if (area.isEmpty()) return nullptr;
    try {
        return std::make_unique<PageDots>(page_, *t, area, colour);
    } catch (const std::bad_alloc&) {
        page_.OutOfMemory();
        return std::make_unique<Nowhere>();
    }
}

double PageDevice::dotsPerTwip() const { return page_.Setup().dpi / 1440.0; }

QSizeF PageDevice::sizeTwips() const { return page_.Setup().twips; }

int PageDevice::metric(PaintDeviceMetric m) const {
    const PageSetup& s = page_.Setup();
    switch (m) {
    case PdmWidth:
        return s.dots.width();
    case PdmHeight:
        return s.dots.height();
    case PdmWidthMM:
        // 2400 dots at 300 dpi: 2400 * 25.4 / 300 = 203.2, so 203 mm.
        return qRound(s.dots.width() * 25.4 / s.dpi);
    case PdmHeightMM:
        return qRound(s.dots.height() * 25.4 / s.dpi);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return s.dpi;
    case PdmDevicePixelRatio:
        return 1;
    default:
        return QPaintDevice::metric(m);
    }
}

}  // namespace pendara::print
