// The curve model: the figure point on each surface, its degenerate and
// symmetric cases, the precision list and the parameter label text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "curve/model/lissajous.h"
#include "curve/model/numbers.h"

namespace pendara::model {
namespace {

struct Surface {
    const char* name;
    double cx, cy, radius;
    int ySign;
};

// The four surfaces that plot the figure, with their start points.
const std::vector<Surface> kSurfaces = {
    {"board", 200, -200, 1000, +1},
    {"preview", 200, -200, 1000, +1},
    {"printer", 2400, 2400, 2000, -1},
    {"saver", 0, 0, 1980, +1},
};

TEST(AngleFactor, UsesTheProgramsPi) {
    EXPECT_EQ(model::kAngleFactor, 0.017453292522222223);
    EXPECT_EQ(model::kPi, 3.141592654);
}

TEST(FigurePoint, StartsAtCentrePlusRadiusForEveryMultiplier) {
    const std::vector<std::pair<double, double>> multipliers = {
        {5, 6}, {0, 0}, {0, 3}, {-2.5, 1.414214}, {1e300, -7},
        {std::numeric_limits<double>::infinity(), 1}};
    const std::vector<std::pair<double, float>> starts = {
        {1200, -200}, {1200, -200}, {4400, 2400}, {1980, 0}};
    for (std::size_t s = 0; s < kSurfaces.size(); ++s) {
        const Surface& surface = kSurfaces[s];
        for (const auto& [m, n] : multipliers) {
            SCOPED_TRACE(std::string(surface.name) + " m=" + std::to_string(m) +
                         " n=" + std::to_string(n));
            const model::PlotPoint p = model::FigurePoint(0, m, n, surface.cx, surface.cy, surface.radius,
                                            surface.ySign);
            EXPECT_EQ(p.x, starts[s].first);
            EXPECT_EQ(p.y, starts[s].second);
        }
    }
}

TEST(FigurePoint, QuarterTurnOrientsYBySurface) {
    // At θ = 90 with m = n = 1 the point is at the top of the figure on
    // screen: y grows upward on the board and the saver, downward on paper.
    const std::vector<std::pair<double, double>> tops = {
        {200, 800}, {200, 800}, {2400, 400}, {0, 1980}};
    for (std::size_t s = 0; s < kSurfaces.size(); ++s) {
        const Surface& surface = kSurfaces[s];
        SCOPED_TRACE(surface.name);
        const model::PlotPoint p = model::FigurePoint(90, 1, 1, surface.cx, surface.cy, surface.radius,
                                        surface.ySign);
        EXPECT_NEAR(p.x, tops[s].first, 1e-3);
        EXPECT_NEAR(p.y, tops[s].second, 1e-3);
    }
}

// The board's radius lines compute their tips as 1000·cos((θ·k)·m) and
// 1000·sin((θ·k)·n) about their own centres; the projection lines cross at
// the plotted point only if the figure point forms the same products.
TEST(FigurePoint, MatchesTheRadiusLineTipsBitForBit) {
    const double m = 2.718281828;
    const float n = 1.414214f;
    float theta = 0;
    for (int tick = 0; tick < 5000; ++tick) {
        const double a = double{theta} * model::kAngleFactor;
        const model::PlotPoint p = model::FigurePoint(theta, m, n, 200, -200, 1000, +1);
        ASSERT_EQ(p.x, 200 + 1000 * std::cos(a * m)) << "theta " << theta;
        ASSERT_EQ(p.y, static_cast<float>(-200 + 1000 * std::sin(a * n))) << "theta " << theta;
        theta = model::Sum32(theta, 0.05f);
    }
}

TEST(FigurePoint, ZeroMultiplierDegeneratesToASegment) {
    for (float theta : {0.5f, 45.0f, 90.0f, 137.25f, 359.5f, 131072.0f}) {
        SCOPED_TRACE(theta);
        const model::PlotPoint vertical = model::FigurePoint(theta, 0, 6, 200, -200, 1000, +1);
        EXPECT_EQ(vertical.x, 1200);
        const model::PlotPoint horizontal = model::FigurePoint(theta, 5, 0, 200, -200, 1000, +1);
        EXPECT_EQ(horizontal.y, -200.0f);
        const model::PlotPoint single = model::FigurePoint(theta, 0, 0, 200, -200, 1000, +1);
        EXPECT_EQ(single.x, 1200);
        EXPECT_EQ(single.y, -200.0f);
    }
}

TEST(FigurePoint, NegatedMultipliersKeepXAndMirrorY) {
    for (float theta = 0; theta < 720; theta = model::Sum32(theta, 0.5f)) {
        SCOPED_TRACE(theta);
        const model::PlotPoint p = model::FigurePoint(theta, 5, 6, 200, -200, 1000, +1);
        const model::PlotPoint negM = model::FigurePoint(theta, -5, 6, 200, -200, 1000, +1);
        const model::PlotPoint negN = model::FigurePoint(theta, 5, -6, 200, -200, 1000, +1);
        EXPECT_EQ(negM.x, p.x);
        EXPECT_EQ(negM.y, p.y);
        EXPECT_EQ(negN.x, p.x);
        EXPECT_NEAR(double{negN.y} + p.y, 2 * -200.0, 1e-4);
        // About the saver's centre 0 the mirror is exact.
        const model::PlotPoint s = model::FigurePoint(theta, 5, 6, 0, 0, 1980, +1);
        const model::PlotPoint sNegN = model::FigurePoint(theta, 5, -6, 0, 0, 1980, +1);
        EXPECT_EQ(sNegN.y, -s.y);
    }
}

TEST(FigurePoint, NonFiniteAngleKeepsTheStartCoordinate) {
    // θ·k·m beyond the double range: x has no meaningful cosine and stays at
    // the start; y, with an ordinary n, is computed as usual.
    const model::PlotPoint huge = model::FigurePoint(1e10f, 1e308, 6, 200, -200, 1000, +1);
    EXPECT_EQ(huge.x, 1200);
    EXPECT_EQ(huge.y, model::FigurePoint(1e10f, 1, 6, 200, -200, 1000, +1).y);

    const model::PlotPoint nanN =
        model::FigurePoint(30, 5, std::numeric_limits<double>::quiet_NaN(), 200, -200, 1000, +1);
    EXPECT_EQ(nanN.y, -200.0f);
    EXPECT_FALSE(std::isnan(nanN.x));

    // A huge but finite angle is still reduced exactly: a point on the figure.
    const model::PlotPoint far = model::FigurePoint(1e30f, 1e6, 1e6, 200, -200, 1000, +1);
    EXPECT_GE(far.x, -800);
    EXPECT_LE(far.x, 1200);
    EXPECT_GE(far.y, -1200.0f);
    EXPECT_LE(far.y, 800.0f);
}

TEST(PrecisionList, FiveEntriesInOrderWithTheirFloatSteps) {
    struct Entry {
        const char* label;
        double decimal;
        const char* text;
    };
    const std::vector<Entry> expected = {
        {"最高", 0.005, "0.005"}, {"高", 0.01, "0.01"}, {"中", 0.05, "0.05"},
        {"低", 0.1, "0.1"},       {"最低", 0.5, "0.5"}};
    ASSERT_EQ(model::kPrecisions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_STREQ(model::kPrecisions[i].label, expected[i].label);
        EXPECT_EQ(model::kPrecisions[i].step, static_cast<float>(expected[i].decimal));
        EXPECT_EQ(model::Text32(model::kPrecisions[i].step), expected[i].text);
        // The saver writes a step through its 7-digit text and back: the file
        // gets the short decimal, never the 15 digits of the widened float.
        EXPECT_EQ(model::Text64(model::LeadingNumber(model::Text32(model::kPrecisions[i].step))), expected[i].text);
    }
    EXPECT_EQ(model::Text64(double{model::kPrecisions[0].step}), "0.00499999988824129");
}

TEST(SelectPrecision, SetsTheStepOfAListedIndexOnly) {
    struct Row {
        const char* name;
        int index;
        float expected;
    };
    const float before = 0.25f;
    const std::vector<Row> rows = {
        {"finest", 0, 0.005f}, {"fine", 1, 0.01f},   {"middle", 2, 0.05f},
        {"coarse", 3, 0.1f},   {"coarsest", 4, 0.5f}, {"no-selection", -1, before},
        {"past-the-end", 5, before}, {"far-negative", -32768, before},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        float step = before;
        model::SelectPrecision(row.index, step);
        EXPECT_EQ(step, row.expected);
    }
}

TEST(ParameterLabelText, LineFeedThenCarriageReturnBetweenTheTwoLines) {
    EXPECT_EQ(model::kParameterLabelText,
              "X = Cos m\xCE\xB8"
              "\n\r"
              "Y = Sin n\xCE\xB8");
    // 22 characters: θ is one character (U+03B8, two bytes in UTF-8).
    std::size_t characters = 0;
    for (unsigned char c : model::kParameterLabelText)
        characters += (c & 0xC0) != 0x80;
    EXPECT_EQ(characters, 22u);
}

TEST(FigureState, OneSharedInstanceStartingAtZero) {
    model::FigureState& figure = model::TheFigure();
    EXPECT_EQ(&figure, &model::TheFigure());
    EXPECT_EQ(figure.m, 0);
    EXPECT_EQ(figure.n, 0);
    EXPECT_EQ(figure.step, 0);
    EXPECT_EQ(figure.theta, 0);
    EXPECT_EQ(figure.lastX, 0);
    EXPECT_EQ(figure.lastY, 0);
}

}  // namespace
}  // namespace pendara::model
