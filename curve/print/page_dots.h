#pragma once
// A long polyline on the page: its segments set the dots of a one-bit mask,
// each segment with both its end dots, as a printer of the page's
// resolution sets them; the segments it has not drawn before are kept
// besides, while they are few. At the end the page gets whichever is
// smaller: the mask as images in the pen's colour, or the new segments as
// vector lines (a figure retraced a hundred times still prints every line
// once).

#include <QPainter>
#include <QRect>
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "curve/drawing/surface_device.h"
#include "curve/print/page.h"

namespace pendara::print {

class PageDots final : public drawing::DotSink {
public:
    // page: told where the dots run out of memory.
    PageDots(Page& page, QPainter& target, const QRect& area, QRgb colour);

    void Begin(drawing::DeviceDot first, drawing::DeviceDot, std::optional<drawing::DeviceDot>) override { current_ = first; }
    void LineTo(drawing::DeviceDot to) override;
    void Finish() override;

private:
    void Step(drawing::DeviceDot to);
    void Draw();
    void Set(int x, int y) {
        x -= area_.left();
        y -= area_.top();
        if (x < 0 || y < 0 || x >= area_.width() || y >= area_.height()) return;
        mask_[static_cast<std::size_t>(y) * words_ + x / 64] |= std::uint64_t{1} << (x % 64);
    }
    void Remember(drawing::DeviceDot a, drawing::DeviceDot b);
    void DrawLines();
    void DrawMask();
    double MaskBytes() const;

    Page& page_;
    QPainter& target_;
    bool failed_ = false;
    QRect area_;
    QRgb colour_;
    int words_;
    std::vector<std::uint64_t> mask_;
    // Steps of one dot already drawn: a bit per direction and dot.
    std::vector<std::uint8_t> steps_;
    std::unordered_set<std::uint64_t> longSegments_;
    std::vector<std::pair<drawing::DeviceDot, drawing::DeviceDot>> newSegments_;
    bool keepSegments_ = true;
    double mostVectorBytes_;
    drawing::DeviceDot current_;
};

}  // namespace pendara::print
