#include "curve/figure_trace.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "curve/counted_loop.h"
#include "curve/counted_runs.h"

namespace pendara {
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
    explicit Passes(std::vector<CounterRun> runs) : runs_(std::move(runs)) {
        std::int64_t total = 0;
        for (const CounterRun& r : runs_) {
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
    float At(std::int64_t k) const {
        float v = 0;
        Each(k, k + 1, [&](float t) { v = t; });
        return v;
    }

private:
    std::vector<CounterRun> runs_;
    std::vector<std::int64_t> starts_;
    std::int64_t total_ = 0;
};

PlotPoint PointAt(float theta, const FigureCurve& c) {
    return FigurePoint(theta, c.m, c.n, c.cx, c.cy, c.radius, c.ySign);
}

DeviceDot DotAt(float theta, const FigureCurve& c, const DotMap& map) {
    const PlotPoint p = PointAt(theta, c);
    return map(static_cast<float>(p.x), p.y);
}

// dots[k - from] for the passes from .. from + dots.size(), over the cores.
void ComputeDots(const Passes& passes, std::int64_t from, std::vector<DeviceDot>& dots, const FigureCurve& c,
                 const DotMap& map) {
    const std::int64_t n = static_cast<std::int64_t>(dots.size());
    const unsigned cores = std::max(1u, std::min(std::thread::hardware_concurrency(), 32u));
    const std::int64_t workers = std::min<std::int64_t>(cores, std::max<std::int64_t>(1, n / 4096));
    auto work = [&](std::int64_t w) {
        const std::int64_t a = n * w / workers, b = n * (w + 1) / workers;
        DeviceDot* out = dots.data() + a;
        passes.Each(from + a, from + b, [&](float theta) { *out++ = DotAt(theta, c, map); });
    };
    std::vector<std::thread> threads;
    for (std::int64_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
    work(0);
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

std::optional<PlotPoint> PointByPoint(Surface& s, float& counter, float theta, float step, const FigureCurve& c,
                                      Color colour) {
    std::optional<PlotPoint> last;
    Surface::Batch batch(s);
    CountedLoop32(counter, 0, theta, step, [&] {
        const PlotPoint p = PointAt(counter, c);
        last = p;
        s.LineTo(static_cast<float>(p.x), p.y, colour);
    });
    return last;
}

}  // namespace

std::optional<PlotPoint> TraceFigure(Surface& s, float& counter, float theta, float step, const FigureCurve& c,
                                     Color colour) {
    const std::optional<DotMap> map = s.Dots();
    std::vector<CounterRun> runs;
    CounterRuns loop(0, theta, step);
    for (CounterRun r; loop.Next(r);) {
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
    const PlotPoint lastPoint = PointAt(passes.At(total - 1), c);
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

    // While the surface draws one chunk, the next is computed: the cores
    // work ahead of the drawing, and every thread is joined before this
    // returns.
    std::int64_t next = 0;
    std::vector<DeviceDot> ahead;
    std::jthread computing;
    auto start = [&] {
        if (next >= total) return;
        ahead.resize(static_cast<std::size_t>(std::min(kChunk, total - next)));
        computing = std::jthread([&passes, &ahead, &c, &map, from = next] { ComputeDots(passes, from, ahead, c, *map); });
        next += static_cast<std::int64_t>(ahead.size());
    };
    start();
    line.next = [&](std::vector<DeviceDot>& dots) {
        if (!computing.joinable()) return false;
        computing.join();
        dots.swap(ahead);
        start();
        return true;
    };
    if (!s.PolylineDots(line, colour, static_cast<float>(lastPoint.x), lastPoint.y))
        return PointByPoint(s, counter, theta, step, c, colour);
    counter = loop.Final();
    return lastPoint;
}

}  // namespace pendara
