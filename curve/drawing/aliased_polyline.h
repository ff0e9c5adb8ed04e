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
    // The dots Line sets where nothing clips the line, in the order it sets
    // them; replaces what `dots` held.
    static void LineDots(DeviceDot a, DeviceDot b, std::vector<DeviceDot>& dots);

private:
    explicit AliasedPolyline(std::vector<DeviceDot>& dots)
        : pixels_(nullptr), stride_(0), width_(0), height_(0), colour_(0), dots_(&dots) {}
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
    std::vector<DeviceDot>* dots_ = nullptr;  // the dots are collected, not set

    DeviceDot current_{};
    std::optional<DeviceDot> pending_;  // the end of the segment not yet drawn
    bool closed_ = false;
    int caps_ = NoCaps;
    static constexpr int kNoPixel = INT32_MIN;
    Pixel lastPixel_{kNoPixel, kNoPixel};
    Direction lastDir_ = None;
    bool lastAxisAligned_ = false;
};

}  // namespace pendara::drawing
