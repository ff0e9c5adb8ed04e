// The figure drawn in one go must be the figure drawn point by point: the
// same counter values, the same last point, the same pixels.
#include <QImage>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "curve/model/counted_loop.h"
#include "curve/model/counted_runs.h"
#include "curve/drawing/figure_trace.h"
#include "curve/model/lissajous.h"
#include "curve/model/numbers.h"
#include "curve/drawing/surface.h"
#include "curve/drawing/surface_device.h"

namespace pendara::drawing {
namespace {

// The passes of a counted loop, one by one and as runs, side by side.
TEST(CounterRunsTest, GiveTheValuesOfTheLoopPassByPass) {
    struct Row {
        const char* name;
        float from, to, step;
    };
    // The ends are picked for float rounding. From 131072 (2 to the 17th) on, neighbouring floats
    // lie 1/64 apart, so adding 0.005, less than half of that, changes nothing; the first row's
    // end of 200000 lies beyond that point.
    std::vector<Row> rows = {
        {"from 0 up to where 0.005 no longer adds", 0, 200000, 0.005f},
        {"0.01 to 70000", 0, 70000, 0.01f},
        {"0.05 to 300000", 0, 300000, 0.05f},
        {"0.1 to 400000", 0, 400000, 0.1f},
        {"0.5 to 5e6", 0, 5e6f, 0.5f},
        {"an end between two values", 0, 1000.0025f, 0.005f},
        {"a negative start", -1000, 1400, 100},
        {"a step of no size", 0, 10, 0},
        {"a negative step", 10, -3, -0.3f},
        {"an end below the start", 5, 1, 0.5f},
        {"odd steps over binades", 0.0001f, 70000, 0.0123f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<float> serial;
        float counter = 0;
        // The loop writes to counter, which the callback reads by reference; after the loop it
        // holds the value the last check compares with.
        model::CountedLoop32(counter, row.from, row.to, row.step, [&] { serial.push_back(counter); });
        model::CounterRuns runs(row.from, row.to, row.step);
        std::size_t k = 0;
        std::size_t mismatches = 0;
        // k runs on across the runs. Surplus values count as mismatches without reading past the
        // end of serial, and too few values show in the comparison of k with its size.
        for (model::CounterRun r; runs.Next(r);)
            for (std::int64_t i = 0; i < r.count; ++i, ++k)
                if (k >= serial.size() || r.At(i) != serial[k]) ++mismatches;
        EXPECT_EQ(k, serial.size());
        EXPECT_EQ(mismatches, 0u);
        EXPECT_EQ(runs.Final(), counter) << "the counter as the loop leaves it";
    }
}

// A picture of 241 × 241 dots, as the print confirmation's picture.
class PictureDevice final : public drawing::SurfaceDevice {
public:
    PictureDevice() : image(241, 241, QImage::Format_RGB32) { image.fill(Qt::white); }
    QPaintDevice* paintDevice() override { return &image; }
    // 15 twips to a dot, so the 241 dots measure 3615 twips each way.
    double dotsPerTwip() const override { return 1.0 / 15; }
    QSizeF sizeTwips() const override { return QSizeF(241 * 15, 241 * 15); }
    QImage image;
};

// What both ways of drawing must agree on. The last point stays empty when no pass was made.
struct Drawn {
    QImage image;
    float counter = 0;
    std::optional<model::PlotPoint> last;
};

// Both ways share the device, the scale and the first dot, so a difference can only come from the
// tracing itself.
Drawn Draw(bool pointByPoint, float theta, float step, const drawing::FigureCurve& c) {
    PictureDevice device;
    drawing::Surface s;
    s.AttachDevice(&device);
    // x runs from -1000 to 1410 and y from 1000 down to -1410: 2410 units over 241 dots, ten to a
    // dot. A figure of radius 1000 about (200, -200) fits, with x from -800 to 1200 and y from
    // -1200 to 800.
    s.Scale(-1000, 1000, 1410, -1410);
    // Gives both ways the same point to draw the first segment from, (1200, -200) with the curve
    // used below.
    s.PSet(static_cast<float>(c.cx + c.radius), static_cast<float>(c.cy), drawing::RGB(0, 0, 200));
    Drawn d;
    if (pointByPoint) {
        // The batch lasts for this block only, so it has ended before the device is detached.
        drawing::Surface::Batch batch(s);
        model::CountedLoop32(d.counter, 0, theta, step, [&] {
            const model::PlotPoint p = model::FigurePoint(d.counter, c.m, c.n, c.cx, c.cy, c.radius, c.ySign);
            d.last = p;
            s.LineTo(static_cast<float>(p.x), p.y, drawing::RGB(0, 0, 200));
        });
    } else {
        d.last = drawing::TraceFigure(s, d.counter, theta, step, c, drawing::RGB(0, 0, 200));
    }
    // The device is a local object, so the surface lets go of it before the picture is taken out.
    s.AttachDevice(nullptr);
    d.image = device.image;
    return d;
}

TEST(TraceFigureTest, DrawsThePixelsOfTheLoopOfLineToCalls) {
    struct Row {
        const char* name;
        float theta, step;
        double m, n;
    };
    // The retraced row makes some 720000 passes over ten turns of 360, so most segments fall on
    // dots that are already set; the large multipliers give long segments instead.
    const Row rows[] = {
        {"one period, closed at the start point", 360, 0.5f, 5, 6},
        {"a retraced figure at the finest step", 3600, 0.005f, 5, 6},
        {"many periods at step 0.1", 36000, 0.1f, 3, 2},
        {"an unclosed arc", 123.4f, 0.05f, 1, 1},
        {"non-integer multipliers", 5000, 0.01f, 2.345, -1.2},
        {"m = n = 0: a single dot", 100, 0.5f, 0, 0},
        {"theta 0: one segment of no length", 0, 0.005f, 5, 6},
        {"large multipliers: long segments", 720, 0.5f, 97, 89},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const drawing::FigureCurve c{row.m, row.n, 200, -200, 1000, +1};
        const Drawn expected = Draw(true, row.theta, row.step, c);
        const Drawn actual = Draw(false, row.theta, row.step, c);
        // Compared exactly, without a tolerance: the counter and the point must be the same
        // floating values, not just close ones.
        EXPECT_EQ(actual.counter, expected.counter);
        // Has to stop the test on a difference, as both optionals are read below once the expected
        // one holds a point.
        ASSERT_EQ(actual.last.has_value(), expected.last.has_value());
        if (expected.last) {
            EXPECT_EQ(actual.last->x, expected.last->x);
            EXPECT_EQ(actual.last->y, expected.last->y);
        }
        int differing = 0;
        for (int y = 0; y < expected.image.height(); ++y)
            for (int x = 0; x < expected.image.width(); ++x)
                if (expected.image.pixel(x, y) != actual.image.pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0);
    }
}

// Where the process may start no thread (its user's process limit
// reached), the figure is still drawn whole, by the drawing thread alone.
// Run in a child process under that limit: as root the limit binds only
// once the child is another user.
TEST(TraceFigureTest, DrawsTheFigureWhereNoThreadCanStart) {
    const drawing::FigureCurve c{5, 6, 200, -200, 1000, +1};
    // Drawn before the fork, so the child finds the reference in its copy of the memory and needs
    // no thread for it.
    const Drawn expected = Draw(true, 3600, 0.005f, c);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process would no longer have the right to
        // change it. 77 tells the parent that the test cannot be made here.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        // The running process already uses up the limit of one, so a further thread is refused.
        const rlimit one{1, 1};
        if (setrlimit(RLIMIT_NPROC, &one) != 0) _exit(77);
        try {
            // Tries the limit out: only where this throws does the drawing below really run
            // without threads.
            std::thread([] {}).join();
            _exit(77);  // the limit does not bind here
        } catch (const std::system_error&) {
        }
        const Drawn actual = Draw(false, 3600, 0.005f, c);
        // _exit ends the child without the exit handlers it shares with the test runner. A failed
        // expectation in the child would not reach the parent, so the result travels as the
        // status: 0 for equal, 1 for different.
        _exit(actual.image == expected.image && actual.counter == expected.counter ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An exception nobody catches, such as a refused thread's, would end the child by a signal and
    // not with a status.
    ASSERT_TRUE(WIFEXITED(status)) << "the drawing ended the process (signal " << WTERMSIG(status) << ")";
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no process limit can be set here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the figure drawn without threads differs";
}

// The dots are worked out without a cosine for every point; each must be
// the dot of the point the loop computes at that counter value.
TEST(TraceFigureTest, EveryDotIsTheDotOfTheLoopsOwnPoint) {
    // The same mapping as the picture in Draw: 2410 units over 3615 twips, which are 241 dots.
    const drawing::DotMap picture{true, -1000, 1000, 2410, -2410, 3615, 3615, 1.0 / 15};
    const drawing::DotMap page1200{false, 0, 0, 1, 1, 1, 1, 1200.0 / 1440};
    struct Row {
        const char* name;
        float theta, step;
        drawing::FigureCurve curve;
        drawing::DotMap map;
        // The window of passes to check: from passes are skipped, then count dots are compared.
        std::int64_t from, count;
    };
    const Row rows[] = {
        {"preview, the first passes", 131072, 0.005f, {5, 6, 200, -200, 1000, +1}, picture, 0, 1000000},
        {"preview, far into the loop", 131072, 0.005f, {5, 6, 200, -200, 1000, +1}, picture, 20000000, 1000000},
        {"page at 1200 dpi, further on", 131072, 0.005f, {5, 6, 2400, 2400, 2000, -1}, page1200, 15000000,
         2000000},
        {"page, non-integer multipliers", 50000, 0.01f, {2.345, -1.2, 2400, 2400, 2000, -1}, page1200, 0, 4000000},
        {"page, large multipliers", 36000, 0.5f, {97, 89, 2400, 2400, 2000, -1}, page1200, 0, 72000},
        {"page, step 0.1", 100000, 0.1f, {3, 2, 2400, 2400, 2000, -1}, page1200, 0, 900000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<drawing::DeviceDot> dots =
            drawing::TraceDotsForTesting(row.theta, row.step, row.curve, row.map, row.from, row.count);
        // Must hold before the loop below, which indexes the dots up to count.
        ASSERT_EQ(static_cast<std::int64_t>(dots.size()), row.count);
        std::vector<float> values;
        float v = 0;
        // The values are taken from the loop, not computed as pass times step: between 65536 and
        // 131072 floats lie 1/128 apart, so a step of 0.005 really adds 0.0078125. The loop runs
        // on to theta, but only the first from + count values are stored, and a row must have at
        // least that many passes.
        model::CountedLoop32(v, 0, row.theta, row.step, [&] {
            if (static_cast<std::int64_t>(values.size()) < row.from + row.count) values.push_back(v);
        });
        std::size_t wrong = 0;
        for (std::int64_t i = 0; i < row.count; ++i) {
            const drawing::FigureCurve& c = row.curve;
            const model::PlotPoint p = model::FigurePoint(values[static_cast<std::size_t>(row.from + i)], c.m, c.n, c.cx, c.cy,
                                            c.radius, c.ySign);
            // x is narrowed to float before the mapping, just as the loop of LineTo calls does it,
            // so that both round to the same dot.
            if (dots[static_cast<std::size_t>(i)] != row.map(static_cast<float>(p.x), p.y)) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

}  // namespace
}  // namespace pendara::drawing
