#include "curve/drawing/aliased_polyline.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace pendara::drawing {
namespace {

// Positions are 26.6 fixed point (a dot is 64), slopes 16.16.
constexpr std::int64_t kOne = 64;

std::int64_t Slope(std::int64_t num, std::int64_t den) { return num * 65536 / den; }

int SwapCaps(int caps) { return ((caps & 1) << 1) | ((caps & 2) >> 1); }

}  // namespace

AliasedPolyline::AliasedPolyline(std::uint32_t* pixels, int stride, int width, int height, std::uint32_t colour)
    : pixels_(pixels), stride_(stride), width_(width), height_(height), colour_(colour) {}

void AliasedPolyline::Set(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::int64_t>(y) * stride_ + x] = colour_;
    if (right < left) {
        left = right = x;
        top = bottom = y;
        return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
}

void AliasedPolyline::Line(DeviceDot a, DeviceDot b) {
    // drawLine draws a line of no length as a point.
    if (a == b) {
        Set(a.x, a.y);
        return;
    }
    // One segment with both caps: the polyline of two points.
    Begin(a, b, std::nullopt);
    LineTo(b);
    Finish();
}

// Segment's arithmetic for a segment on its own, both caps and no dot
// before it (so no dropout control), one dot a step without a call: a line
// control's dots are found anew on every tick.
void LineDots(DeviceDot a, DeviceDot b, std::vector<DeviceDot>& dots) {
    dots.clear();
    if (a == b) {
        dots.push_back(a);
        return;
    }
    const bool vertical = std::abs(b.x - a.x) < std::abs(b.y - a.y);
    std::int64_t s1 = (vertical ? a.y : a.x) * kOne, s2 = (vertical ? b.y : b.x) * kOne;
    std::int64_t c1 = (vertical ? a.x : a.y) * kOne, c2 = (vertical ? b.x : b.y) * kOne;
    if (s1 > s2) {
        std::swap(s1, s2);
        std::swap(c1, c2);
    }
    const std::int64_t inc = Slope(c2 - c1, s2 - s1);
    std::int64_t c = c1 * 1024 - (inc >> 1);
    s1 -= 32;
    s2 += 32;
    std::int64_t s = (s1 + 32) >> 6;
    const std::int64_t ss = (s2 + 32) >> 6;
    const std::int64_t round = inc > 0 ? 32 : 0;
    c += ((s * kOne) + round - s1) * inc >> 6;
    dots.resize(static_cast<std::size_t>(ss - s));
    for (DeviceDot& d : dots) {
        d = vertical ? DeviceDot{static_cast<int>(c >> 16), static_cast<int>(s)}
                     : DeviceDot{static_cast<int>(s), static_cast<int>(c >> 16)};
        c += inc;
        ++s;
    }
}

void AliasedPolyline::Begin(DeviceDot first, DeviceDot last, std::optional<DeviceDot> beforeLast) {
    current_ = first;
    pending_.reset();
    lastPixel_ = {kNoPixel, kNoPixel};
    lastDir_ = None;
    lastAxisAligned_ = false;
    closed_ = first == last;
    caps_ = closed_ ? NoCaps : CapBegin;
    if (closed_) LastOf(beforeLast.value_or(last), first);
}

void AliasedPolyline::LineTo(DeviceDot to) {
    if (pending_) {
        Segment(current_, *pending_, caps_);
        current_ = *pending_;
        caps_ = NoCaps;
    }
    pending_ = to;
}

void AliasedPolyline::Finish() {
    if (!pending_) return;
    Segment(current_, *pending_, closed_ ? caps_ : caps_ | CapEnd);
    current_ = *pending_;
    pending_.reset();
    caps_ = NoCaps;
}

// Where the segment a-b ends and which way it runs, without drawing it: the
// last dot Segment would set, along its major axis as Segment steps it.
void AliasedPolyline::LastOf(DeviceDot a, DeviceDot b) {
    lastPixel_ = {kNoPixel, kNoPixel};
    const bool vertical = std::abs(b.x - a.x) < std::abs(b.y - a.y);
    std::int64_t s1 = (vertical ? a.y : a.x) * kOne, s2 = (vertical ? b.y : b.x) * kOne;
    std::int64_t c1 = (vertical ? a.x : a.y) * kOne, c2 = (vertical ? b.x : b.y) * kOne;
    if (s1 == s2) return;  // no length at all
    const bool swapped = s1 > s2;
    if (swapped) {
        std::swap(s1, s2);
        std::swap(c1, c2);
    }
    auto pixel = [vertical](std::int64_t across, std::int64_t along) {
        return vertical ? Pixel{static_cast<int>(across), static_cast<int>(along)}
                        : Pixel{static_cast<int>(along), static_cast<int>(across)};
    };
    const std::int64_t inc = Slope(c2 - c1, s2 - s1);
    std::int64_t c = c1 * 1024;
    const std::int64_t s = (s1 + 32) >> 6, ss = (s2 + 32) >> 6;
    const std::int64_t round = inc > 0 ? 32 : 0;
    if (s == ss) return;
    c += ((s * kOne) + round - s1) * inc >> 6;
    if (swapped) {
        lastPixel_ = pixel(c >> 16, s);
        lastDir_ = vertical ? Up : Leftward;
    } else {
        lastPixel_ = pixel((c + (ss - s - 1) * inc) >> 16, ss - 1);
        lastDir_ = vertical ? Down : Rightward;
    }
    lastAxisAligned_ = std::llabs(inc) < (1 << 14);
}

// One segment along its major axis, one dot a row (or column), with a dot
// added or dropped where it meets the segment before.
void AliasedPolyline::Segment(DeviceDot a, DeviceDot b, int caps) {
    const bool vertical = std::abs(b.x - a.x) < std::abs(b.y - a.y);
    // Along: the major axis; across: the other. Rows of a vertical segment
    // are its "steps"; the code is the same with the axes exchanged.
    std::int64_t s1 = (vertical ? a.y : a.x) * kOne, s2 = (vertical ? b.y : b.x) * kOne;
    std::int64_t c1 = (vertical ? a.x : a.y) * kOne, c2 = (vertical ? b.x : b.y) * kOne;
    if (!vertical && s1 == s2) return;  // no length at all

    Pixel last = lastPixel_;
    auto pixel = [vertical](std::int64_t across, std::int64_t along) {
        return vertical ? Pixel{static_cast<int>(across), static_cast<int>(along)}
                        : Pixel{static_cast<int>(along), static_cast<int>(across)};
    };
    Direction dir = vertical ? Down : Rightward;
    const bool swapped = s1 > s2;
    if (swapped) {
        std::swap(s1, s2);
        std::swap(c1, c2);
        caps = SwapCaps(caps);
        dir = vertical ? Up : Leftward;
    }
    const std::int64_t inc = Slope(c2 - c1, s2 - s1);
    std::int64_t c = c1 * 1024;
    // Turning back on the same axis draws the turning dot again.
    if ((lastDir_ ^ (vertical ? Vertical : Horizontal)) == dir) caps |= swapped ? CapEnd : CapBegin;
    if (caps & CapBegin) {
        s1 -= 32;
        c -= inc >> 1;
    }
    if (caps & CapEnd) s2 += 32;
    std::int64_t s = (s1 + 32) >> 6;
    std::int64_t ss = (s2 + 32) >> 6;
    const std::int64_t round = inc > 0 ? 32 : 0;
    const std::int64_t lastAlong = vertical ? lastPixel_.y : lastPixel_.x;
    if ((caps & CapBegin) && lastAlong == s + 1) s++;

    if (s != ss) {
        c += ((s * kOne) + round - s1) * inc >> 6;
        Pixel first = pixel(c >> 16, s);
        last = pixel((c + (ss - s - 1) * inc) >> 16, ss - 1);
        if (swapped) std::swap(first, last);
        const bool axisAligned = std::llabs(inc) < (1 << 14);
        if (lastPixel_.x > kNoPixel) {
            const int gapX = std::abs(lastPixel_.x - first.x), gapY = std::abs(lastPixel_.y - first.y);
            if (first.x == lastPixel_.x && first.y == lastPixel_.y) {
                // the segment before set this dot already
                if (swapped) {
                    --ss;
                } else {
                    ++s;
                    c += inc;
                }
            } else if (lastDir_ != dir && (((axisAligned && lastAxisAligned_) && lastPixel_.x != first.x &&
                                             lastPixel_.y != first.y) ||
                                            gapX > 1 || gapY > 1)) {
                // a dot would be missing at the corner: draw one more
                if (swapped) {
                    ++ss;
                } else {
                    --s;
                    c -= inc;
                }
            } else if (lastDir_ == dir && gapX <= 1 && gapY > 1) {
                c += inc >> 1;
                const std::int64_t across = swapped ? c >> 16 : (c + (ss - s - 1) * inc) >> 16;
                if (vertical)
                    last.x = static_cast<int>(across);
                else
                    last.y = static_cast<int>(across);
            }
        }
        lastDir_ = dir;
        lastAxisAligned_ = axisAligned;
        do {
            const Pixel p = pixel(c >> 16, s);
            Set(p.x, p.y);
            c += inc;
        } while (++s < ss);
    }
    lastPixel_ = last;
}

}  // namespace pendara::drawing
