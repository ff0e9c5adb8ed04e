#pragma once
// One-dot-wide aliased polylines drawn straight into 32-bit pixels, dot for
// dot as Qt's raster engine draws QPainter::drawPolyline with an opaque
// cosmetic pen (square cap) on whole-dot points: the same dropout control,
// the same caps and the same dots left out where segments meet. A curve of
// millions of segments then costs a few operations a dot instead of a trip
// through the paint engine for each segment. tests/curve check it against
// QPainter dot for dot.

#include <cstdint>
#include <vector>

#include "curve/drawing/device_dot.h"

namespace pendara::drawing {

class AliasedPolyline final : public DotSink {
public:
    // pixels: rows of `stride` 32-bit pixels, width × height of them.
    AliasedPolyline(std::uint32_t* pixels, int stride, int width, int height, std::uint32_t colour);

    // A closed polyline has no caps and its first segment goes on from its
    // last one. Each segment is drawn when the next point comes (the last
    // one, with its cap, by Finish).
    void Begin(DeviceDot first, DeviceDot last, std::optional<DeviceDot> beforeLast) override;
    void LineTo(DeviceDot to) override;
    void Finish() override;

    // The box of the dots set so far (empty when right < left).
    int left = 0, top = 0, right = -1, bottom = -1;

    // One line from a to b on its own, as QPainter::drawLine draws it with
    // that pen (a line of no length is its one dot).
    void Line(DeviceDot a, DeviceDot b);

private:
    enum Direction { None = 0, Down = 1, Up = 2, Vertical = 3, Rightward = 4, Leftward = 8, Horizontal = 12 };
    enum Caps { NoCaps = 0, CapBegin = 1, CapEnd = 2 };
    struct Pixel {
        int x, y;
    };
    void Segment(DeviceDot a, DeviceDot b, int caps);
    void LastOf(DeviceDot a, DeviceDot b);
    void Set(int x, int y);

    std::uint32_t* pixels_;
    int stride_, width_, height_;
    std::uint32_t colour_;

    DeviceDot current_{};
    std::optional<DeviceDot> pending_;  // the end of the segment not yet drawn
    bool closed_ = false;
    int caps_ = NoCaps;
    static constexpr int kNoPixel = INT32_MIN;
    Pixel lastPixel_{kNoPixel, kNoPixel};
    Direction lastDir_ = None;
    bool lastAxisAligned_ = false;
};

// The dots of the one line from a to b as QPainter::drawLine sets them with
// a one-dot opaque pen (AliasedPolyline::Line), in place of what `dots`
// held, along the line's longer axis. Nothing is clipped. Where both ends
// lie on the device, a painter that clips the line to a region (a repaint
// of part of a window) sets exactly those of the dots inside it; a line
// that runs off the device it draws from other dots. For drawing a line
// elsewhere than into 32-bit pixels, or taking it down again dot by dot.
void LineDots(DeviceDot a, DeviceDot b, std::vector<DeviceDot>& dots);

}  // namespace pendara::drawing
