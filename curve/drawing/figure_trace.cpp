#include "curve/drawing/figure_trace.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "curve/model/counted_loop.h"
#include "curve/model/counted_runs.h"

namespace pendara::drawing {
namespace {

// Passes computed together, spread over the cores: big enough to keep
// them busy, small enough to stay a few megabytes.
constexpr std::int64_t kChunk = std::int64_t{1} << 20;
// A loop made of more runs than this (a counter that never settles into
// equal steps) is drawn pass by pass.
constexpr std::size_t kMostRuns = 1 << 16;
// How far back from the end the dot before the last is looked for.
constexpr std::int64_t kEndSearch = std::int64_t{1} << 20;

// The passes of the loop, addressable by their number.
class Passes {
public:
    explicit Passes(std::vector<model::CounterRun> runs) : runs_(std::move(runs)) {
        std::int64_t total = 0;
        for (const model::CounterRun& r : runs_) {
            starts_.push_back(total);
            total += r.count;
        }
        total_ = total;
    }
    std::int64_t Count() const { return total_; }
    // Calls f(θ) for passes from, from + 1, ..., to - 1.
    template <class F>
    void Each(std::int64_t from, std::int64_t to, F&& f) const {
        auto it = std::upper_bound(starts_.begin(), starts_.end(), from);
        std::size_t r = static_cast<std::size_t>(it - starts_.begin()) - 1;
        std::int64_t i = from - starts_[r];
        for (std::int64_t k = from; k < to; ++k) {
            while (i >= runs_[r].count) {
                ++r;
                i = 0;
            }
            f(runs_[r].At(i));
            ++i;
        }
    }
    // Calls f(run, i0, i1) for the pieces of runs that make up passes
    // from .. to - 1.
    template <class F>
    void EachRun(std::int64_t from, std::int64_t to, F&& f) const {
        auto it = std::upper_bound(starts_.begin(), starts_.end(), from);
        std::size_t r = static_cast<std::size_t>(it - starts_.begin()) - 1;
        std::int64_t k = from;
        while (k < to) {
            const std::int64_t i0 = k - starts_[r];
            const std::int64_t i1 = std::min(runs_[r].count, to - starts_[r]);
            f(runs_[r], i0, i1);
            k += i1 - i0;
            ++r;
        }
    }
    float At(std::int64_t k) const {
        float v = 0;
        Each(k, k + 1, [&](float t) { v = t; });
        return v;
    }

private:
    std::vector<model::CounterRun> runs_;
    std::vector<std::int64_t> starts_;
    std::int64_t total_ = 0;
};

model::PlotPoint PointAt(float theta, const FigureCurve& c) {
    return model::FigurePoint(theta, c.m, c.n, c.cx, c.cy, c.radius, c.ySign);
}

DeviceDot DotAt(float theta, const FigureCurve& c, const DotMap& map) {
    const model::PlotPoint p = PointAt(theta, c);
    return map(static_cast<float>(p.x), p.y);
}

// Dots without a cosine and a sine for every point. Along a run the angles
// grow by equal amounts, so the point's cosine and sine follow by rotation
// from exact values taken every kReseed passes. The result is used where it
// lies far enough from the middle between two dots that neither the rotation
// nor the rounding of the point to 32 bits can move it across; elsewhere (a
// few passes in a thousand) the point is computed as the loop computes it.
// Either way the dot is the loop's own.
class FastDots {
public:
    static constexpr int kReseed = 64;

    FastDots(const FigureCurve& c, const DotMap& map, double mostTheta) : c_(c), map_(map) {
        const double mostAngle = std::abs(mostTheta) * model::kAngleFactor * std::max(std::abs(c.m), std::abs(c.n));
        usable_ = std::isfinite(mostAngle) && mostAngle < 1e12;
        // In user units: half a float spacing at the curve's farthest (twice
        // over), and the angle's own rounding carried by the radius.
        const double r = std::abs(c.radius);
        const double angleError = r * (mostAngle * 0x1p-44 + 1e-12);
        marginX_ = std::abs(map.ScaleX()) * ((std::abs(c.cx) + r) * 0x1p-23 + angleError) + 1e-9;
        marginY_ = std::abs(map.ScaleY()) * ((std::abs(c.cy) + r) * 0x1p-23 + angleError) + 1e-9;
        usable_ = usable_ && marginX_ < 0.01 && marginY_ < 0.01;
    }

    // out[0 .. i1 - i0) for passes i0 .. i1 - 1 of the run.
    void Run(const model::CounterRun& run, std::int64_t i0, std::int64_t i1, DeviceDot* out) const {
        if (!usable_) {
            for (std::int64_t i = i0; i < i1; ++i) *out++ = DotAt(run.At(i), c_, map_);
            return;
        }
        const double stepX = run.delta * model::kAngleFactor * c_.m, stepY = run.delta * model::kAngleFactor * c_.n;
        const double turnCosX = std::cos(stepX), turnSinX = std::sin(stepX);
        const double turnCosY = std::cos(stepY), turnSinY = std::sin(stepY);
        const double ry = c_.ySign * c_.radius;
        for (std::int64_t i = i0; i < i1;) {
            const double a = static_cast<double>(run.At(i)) * model::kAngleFactor;
            const double angleX = a * c_.m, angleY = a * c_.n;
            const std::int64_t end = std::min(i1, i + kReseed);
            if (!std::isfinite(angleX) || !std::isfinite(angleY)) {
                for (; i < end; ++i) *out++ = DotAt(run.At(i), c_, map_);
                continue;
            }
            double cosX = std::cos(angleX), sinX = std::sin(angleX);
            double cosY = std::cos(angleY), sinY = std::sin(angleY);
            for (; i < end; ++i) {
                const double vx = map_.X(c_.cx + c_.radius * cosX);
                const double vy = map_.Y(c_.cy + ry * sinY);
                if (NearHalf(vx, marginX_) || NearHalf(vy, marginY_))
                    *out++ = DotAt(run.At(i), c_, map_);
                else
                    *out++ = DeviceDot{static_cast<int>(std::lround(vx)), static_cast<int>(std::lround(vy))};
                const double cx = cosX * turnCosX - sinX * turnSinX;
                sinX = sinX * turnCosX + cosX * turnSinX;
                cosX = cx;
                const double cy = cosY * turnCosY - sinY * turnSinY;
                sinY = sinY * turnCosY + cosY * turnSinY;
                cosY = cy;
            }
        }
    }

private:
    static bool NearHalf(double v, double margin) {
        return !(std::abs(v) < 1e9) || std::abs(v - std::floor(v) - 0.5) <= margin;
    }
    const FigureCurve& c_;
    const DotMap& map_;
    bool usable_ = false;
    double marginX_ = 0, marginY_ = 0;
};

// dots[k - from] for the passes from .. from + dots.size(), over the cores.
// The threads take small blocks in turn, so that one held up by the rest
// of the machine delays the chunk by a block at most.
void ComputeDots(const Passes& passes, std::int64_t from, std::vector<DeviceDot>& dots, const FastDots& fast) {
    constexpr std::int64_t kBlock = 16384;
    const std::int64_t n = static_cast<std::int64_t>(dots.size());
    const std::int64_t blocks = (n + kBlock - 1) / kBlock;
    const unsigned cores = std::max(1u, std::min(std::thread::hardware_concurrency(), 32u));
    const std::int64_t workers = std::min<std::int64_t>(cores, blocks);
    std::atomic<std::int64_t> nextBlock{0};
    auto work = [&] {
        for (std::int64_t b; (b = nextBlock.fetch_add(1)) < blocks;) {
            const std::int64_t a = b * kBlock, e = std::min(n, a + kBlock);
            DeviceDot* out = dots.data() + a;
            passes.EachRun(from + a, from + e, [&](const model::CounterRun& run, std::int64_t i0, std::int64_t i1) {
                fast.Run(run, i0, i1, out);
                out += i1 - i0;
            });
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    try {
        for (std::int64_t w = 1; w < workers; ++w) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): the blocks are shared out
        // as they come, so the threads there are do the rest.
    }
    work();
    for (std::thread& t : threads) t.join();
}

// The box every point of the curve lies in, whatever the angle: x within
// the radius of cx, y within it of cy (or at the start point's values).
void CurveBox(const FigureCurve& c, const DotMap& map, DeviceDot& low, DeviceDot& high) {
    const double r = std::abs(c.radius);
    const DeviceDot a = map(static_cast<float>(c.cx - r), static_cast<float>(c.cy - r));
    const DeviceDot b = map(static_cast<float>(c.cx + r), static_cast<float>(c.cy + r));
    // One dot more each way for the rounding of the points to 32 bits.
    low = {std::min(a.x, b.x) - 1, std::min(a.y, b.y) - 1};
    high = {std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

std::optional<model::PlotPoint> PointByPoint(Surface& s, float& counter, float theta, float step, const FigureCurve& c,
                                      Color colour) {
    std::optional<model::PlotPoint> last;
    Surface::Batch batch(s);
    model::CountedLoop32(counter, 0, theta, step, [&] {
        const model::PlotPoint p = PointAt(counter, c);
        last = p;
        s.LineTo(static_cast<float>(p.x), p.y, colour);
    });
    return last;
}

}  // namespace

std::optional<model::PlotPoint> TraceFigure(Surface& s, float& counter, float theta, float step, const FigureCurve& c,
                                     Color colour) {
    const std::optional<DotMap> map = s.Dots();
    std::vector<model::CounterRun> runs;
    model::CounterRuns loop(0, theta, step);
    for (model::CounterRun r; loop.Next(r);) {
        if (runs.size() >= kMostRuns || !map) return PointByPoint(s, counter, theta, step, c, colour);
        runs.push_back(r);
    }
    const Passes passes(std::move(runs));
    const std::int64_t total = passes.Count();
    if (total == 0) {
        counter = loop.Final();
        return std::nullopt;
    }

    DotPolyline line;
    const model::PlotPoint lastPoint = PointAt(passes.At(total - 1), c);
    line.last = (*map)(static_cast<float>(lastPoint.x), lastPoint.y);
    bool found = false;
    for (std::int64_t k = total - 2; k >= 0 && k >= total - 1 - kEndSearch && !found; --k) {
        const DeviceDot d = DotAt(passes.At(k), c, *map);
        if (d != line.last) {
            line.beforeLast = d;
            found = true;
        }
    }
    if (!found && total - 1 > kEndSearch) return PointByPoint(s, counter, theta, step, c, colour);
    CurveBox(c, *map, line.low, line.high);
    const FastDots fast(c, *map, std::max(std::abs(theta), std::abs(passes.At(total - 1))));

    // While the surface draws one chunk, the next is computed: the cores
    // work ahead of the drawing, and every thread is joined before this
    // returns.
    std::int64_t next = 0;
    std::vector<DeviceDot> ahead;
    bool chunkAhead = false;
    std::jthread computing;
    auto start = [&] {
        if (next >= total) return;
        ahead.resize(static_cast<std::size_t>(std::min(kChunk, total - next)));
        chunkAhead = true;
        try {
            computing = std::jthread([&passes, &ahead, &fast, from = next] { ComputeDots(passes, from, ahead, fast); });
        } catch (const std::system_error&) {
            // No thread to work ahead on: the chunk is computed here.
            ComputeDots(passes, next, ahead, fast);
        }
        next += static_cast<std::int64_t>(ahead.size());
    };
    start();
    line.next = [&](std::vector<DeviceDot>& dots) {
        if (!chunkAhead) return false;
        chunkAhead = false;
        if (computing.joinable()) computing.join();
        dots.swap(ahead);
        start();
        return true;
    };
    if (!s.PolylineDots(line, colour, static_cast<float>(lastPoint.x), lastPoint.y))
        return PointByPoint(s, counter, theta, step, c, colour);
    counter = loop.Final();
    return lastPoint;
}

std::vector<DeviceDot> TraceDotsForTesting(float theta, float step, const FigureCurve& c, const DotMap& map,
                                           std::int64_t from, std::int64_t count) {
    std::vector<model::CounterRun> runs;
    model::CounterRuns loop(0, theta, step);
    for (model::CounterRun r; loop.Next(r);) runs.push_back(r);
    const Passes passes(std::move(runs));
    const std::int64_t total = passes.Count();
    from = std::clamp<std::int64_t>(from, 0, total);
    std::vector<DeviceDot> dots(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, total - from)));
    if (dots.empty()) return dots;
    const FastDots fast(c, map, std::max(std::abs(theta), std::abs(passes.At(total - 1))));
    ComputeDots(passes, from, dots, fast);
    return dots;
}

}  // namespace pendara::drawing
