// The drawing board: its background, the caption, one tick's segment and
// lines, pause and resume, printing, closing and reopening, and multipliers
// so large that the angle leaves the double range.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <cmath>
#include <string>
#include <vector>

#include "curve/model/counted_loop.h"
#include "curve/model/numbers.h"
#include "figure_fixture.h"

namespace pendara::figure::testing {
namespace {

// User units of the board to pixels of its backing image: x runs from -1200
// to 4000 over 8310 twips, y from 1200 down to -4000 over 7890 twips.
constexpr double kTwipsPerPixel = 15;

// Starts with the board already open and running on the fixture's figure (m = 5, n = 6, step 0.5).
// Expected positions are written in the board's user units and turned into dots of its backing
// image by PxX and PxY, so the same numbers hold at any device pixel ratio.
class BoardTest : public FigureTest {
protected:
    void SetUp() override {
        // The figure state has to be set before the board opens, because the load builds the
        // caption from m and n.
        FigureTest::SetUp();
        Open();
    }

    static Board& board() { return TheBoard(); }

    // Loaded and shown modeless: the resize handler has drawn the background.
    static void Open() {
        board().Load();
        board().Show();
    }

    // Fires the timer directly instead of waiting for the clock, so n calls are n ticks while the
    // timer is enabled. With the timer disabled, as after a pause, a call changes nothing.
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) board().Timer1.Fire();
    }

    double ratio() const { return board().Widget()->devicePixelRatioF(); }
    // At ratio 1, x = 200 lies 1400 units from the left edge: 1400 * 8310 / 5200 = 2237 twips, /
    // 15 = 149.2, so dot 149.
    int PxX(double x) const { return static_cast<int>(std::lround((x + 1200) * 8310 / 5200 / kTwipsPerPixel * ratio())); }
    // User y grows upward and image rows grow downward, hence 1200 - y. At ratio 1, y = -200 gives
    // 1400 * 7890 / 5200 / 15 = 141.6, so row 142. The scale differs slightly from that of x.
    int PxY(double y) const { return static_cast<int>(std::lround((1200 - y) * 7890 / 5200 / kTwipsPerPixel * ratio())); }

    // The colour at a user point; near: any of the 3 x 3 dots round it.
    QColor At(const QImage& img, double x, double y) const { return img.pixelColor(PxX(x), PxY(y)); }
    bool Near(const QImage& img, double x, double y, QColor c) const {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (img.pixelColor(PxX(x) + dx, PxY(y) + dy) == c) return true;
        return false;
    }

    // Every dot that differs between the two images lies in the figure's
    // square (centre (200, -200), radius 1000), give or take one dot.
    void ExpectChangesOnlyInsideTheFigure(const QImage& before, const QImage& after) const {
        // Both images are read with the same x and y below, so their sizes must agree. A failed
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(before.size(), after.size());
        // y = 800 is the upper edge because user y grows upward. At ratio 1 the corners are (43,
        // 40) and (256, 243), both inclusive, before one dot is added on each side.
        const QRect figure = QRect(QPoint(PxX(-800), PxY(800)), QPoint(PxX(1200), PxY(-1200))).adjusted(-1, -1, 1, 1);
        int outside = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y) && !figure.contains(x, y)) ++outside;
        EXPECT_EQ(outside, 0) << "dots changed outside the figure's square";
    }
};

const QColor kBlack(0, 0, 0), kWhite(255, 255, 255), kRed(255, 0, 0), kBlue(0, 0, 255);
// Begins with the θ that closes the n term, which is why kHead stops at the 6. kHead + kGap +
// "0.500" is then the full caption after one tick.
const std::string kGap = "θ" + std::string(33, ' ') + "θ= ";
const std::string kHead = "X = Cos  5θ     Y = Sin  6";

TEST_F(BoardTest, CaptionShowsMAndNThenTheAngleOfTheNextPoint) {
    struct Row {
        const char* name;
        double m;
        float n;
        const char* head;
    };
    // m is a double shown with up to 15 digits, n a float shown with up to 7, so the same number
    // reads 1.23456789012345 and 1.234568. Values below 1e-4 switch to exponent form. In the last
    // row 9.99999999e-5 is 1e-13 short of 1e-4, but floats are about 7e-12 apart there, so n
    // becomes the same float as 1e-4 and prints plainly, while m keeps its digits.
    const Row rows[] = {
        {"start-values", 5, 6, "X = Cos  5θ     Y = Sin  6θ"},
        {"m-15-digits-n-7", 1.23456789012345, 1.23456789012345f, "X = Cos  1.23456789012345θ     Y = Sin  1.234568θ"},
        {"negative-and-zero", -2.5, 0, "X = Cos  -2.5θ     Y = Sin  0θ"},
        {"below-1e-4-in-exponent-form", 0.00001, -0.000099999f, "X = Cos  1E-05θ     Y = Sin  -9.9999E-05θ"},
        {"1e-4-plainly", 0.0001, 0.00012345f, "X = Cos  0.0001θ     Y = Sin  0.00012345θ"},
        {"n-rounds-into-1e-4", 9.99999999e-5, 9.99999999e-5f, "X = Cos  9.99999999E-05θ     Y = Sin  0.0001θ"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Closes the board opened by SetUp or by the row before, so that Open loads it anew and
        // the caption is built from this row's m and n.
        board().Command3.Press();
        model::TheFigure().m = row.m;
        model::TheFigure().n = row.n;
        // Any value but 0 serves here: it shows that the opening itself sets θ back.
        model::TheFigure().theta = 77;
        Open();
        EXPECT_EQ(board().Caption(), row.head);
        EXPECT_EQ(model::TheFigure().theta, 0) << "every opening starts at θ = 0";
        board().Timer1.Fire();
        // Cuts the closing θ off the head, since kGap brings its own. strlen counts bytes, which
        // is what the string constructor takes, so the length of θ in UTF-8 doesn't matter.
        const std::string head(row.head, std::strlen(row.head) - std::strlen("θ"));
        // The tick has plotted θ = 0 and then added the step, so the caption already names 0.5,
        // the angle of the point to come.
        EXPECT_EQ(board().Caption(), head + kGap + "0.500");
        EXPECT_EQ(model::TheFigure().theta, 0.5f);
    }
}

TEST_F(BoardTest, FirstTickDrawsNothingNewAndPutsTheLinesThroughTheStartPoint) {
    const QImage before = board().Image();
    board().Timer1.Fire();
    // The four lines do move on this tick, yet the image stays equal: they are controls above the
    // drawing and no part of Image().
    EXPECT_EQ(board().Image(), before) << "a segment of no length on the start point, already set";
    EXPECT_EQ(model::TheFigure().lastX, 1200);
    EXPECT_EQ(model::TheFigure().lastY, -200);
    struct End {
        const char* name;
        float value, expected;
    };
    // At θ = 0 the cosine is 1 and the sine 0. LineY is the radius of the circle round (2800,
    // -200) and LineX that of the circle round (200, -2800); both point right, to x = 3800 and x =
    // 1200. Line1 runs level from LineY's tip and Line2 upright from LineX's tip, and they cross
    // at the plotted point (1200, -200).
    const End ends[] = {
        {"LineY.X1", board().LineY.X1(), 2800}, {"LineY.Y1", board().LineY.Y1(), -200},
        {"LineY.X2", board().LineY.X2(), 3800}, {"LineY.Y2", board().LineY.Y2(), -200},
        {"LineX.X1", board().LineX.X1(), 200},  {"LineX.Y1", board().LineX.Y1(), -2800},
        {"LineX.X2", board().LineX.X2(), 1200}, {"LineX.Y2", board().LineX.Y2(), -2800},
        {"Line1.X1", board().Line1.X1(), 3800}, {"Line1.Y1", board().Line1.Y1(), -200},
        {"Line1.X2", board().Line1.X2(), -1200}, {"Line1.Y2", board().Line1.Y2(), -200},
        {"Line2.X1", board().Line2.X1(), 1200}, {"Line2.Y1", board().Line2.Y1(), -2800},
        {"Line2.X2", board().Line2.X2(), 1200}, {"Line2.Y2", board().Line2.Y2(), 1200},
    };
    for (const End& e : ends) EXPECT_FLOAT_EQ(e.value, e.expected) << e.name;
    EXPECT_EQ(board().Line1.X2Twips(), 0) << "Line1 keeps its designed left end";
    EXPECT_EQ(board().Line2.Y2Twips(), 0) << "Line2 keeps its designed top end";
}

TEST_F(BoardTest, LinesFollowThePointJustPlotted) {
    struct Row {
        const char* name;
        double m;
        float n;
        float step;
    };
    // 400 ticks take the rows from 0 to about 200, 40 and 2 degrees. The steps 0.1 and 0.005 have
    // no exact binary form, so their θ gathers rounding that the expected values must share.
    const Row rows[] = {{"five-six", 5, 6, 0.5f}, {"irrational", -2.5, 1.414214f, 0.1f}, {"finest", 3, 2, 0.005f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        board().Command3.Press();
        model::TheFigure().m = row.m;
        model::TheFigure().n = row.n;
        model::TheFigure().step = row.step;
        Open();
        for (int tick = 1; tick <= 400; ++tick) {
            // Read before the tick, because a tick plots the point at the old θ and then moves θ
            // on.
            const float theta = model::TheFigure().theta;
            board().Timer1.Fire();
            const model::PlotPoint p = model::FigurePoint(theta, row.m, row.n, 200, -200, 1000, +1);
            // Compared exactly: the expected point comes from the model's own function with the
            // same arguments, centre (200, -200) and radius 1000.
            ASSERT_EQ(model::TheFigure().lastX, p.x) << tick;
            ASSERT_EQ(model::TheFigure().lastY, p.y) << tick;
            // The pen position is a float while lastX is a double, so the expected value is
            // rounded first.
            ASSERT_EQ(board().CurrentX(), static_cast<float>(p.x)) << tick;
            // The projection lines cross at the point, to the precision of the
            // line ends' twips.
            ASSERT_NEAR(board().Line1.Y1(), p.y, 1e-3) << tick;
            ASSERT_NEAR(board().Line1.Y2(), p.y, 1e-3) << tick;
            ASSERT_NEAR(board().Line2.X1(), p.x, 1e-3) << tick;
            ASSERT_NEAR(board().Line2.X2(), p.x, 1e-3) << tick;
            // The tip of the radius must stay on its circle of radius 1000 round (2800, -200).
            // Together with the check of Line1 this ties the tip's height to the plotted y.
            ASSERT_NEAR(std::hypot(board().LineY.X2() - 2800, board().LineY.Y2() + 200), 1000, 1e-2) << tick;
            ASSERT_NEAR(std::hypot(board().LineX.X2() - 200, board().LineX.Y2() + 2800), 1000, 1e-2) << tick;
            // Compared with one Sum32 of the old θ and the step, not with tick * step, which would
            // differ by the rounding gathered so far.
            ASSERT_EQ(model::TheFigure().theta, model::Sum32(theta, row.step)) << tick;
        }
    }
}

TEST_F(BoardTest, BackgroundHasGridRedAxesRoundCirclesAndTheTwoLabels) {
    const QImage img = board().Image();
    // 8310 and 7890 twips at 15 to the pixel are 554 by 526 pixels, times the device pixel ratio.
    ASSERT_EQ(img.size(), QSize(static_cast<int>(554 * ratio()), static_cast<int>(526 * ratio())));
    for (int x = -1000; x <= 1400; x += 100) {
        SCOPED_TRACE("vertical grid line " + std::to_string(x));
        // y = -1350 and y = 950 lie halfway between level grid lines, in the lowest and the
        // highest row of squares, so the colour found there belongs to the upright line alone. x =
        // 200 is the red axis.
        EXPECT_EQ(At(img, x, -1350), x == 200 ? kRed : kBlack);
        EXPECT_EQ(At(img, x, 950), x == 200 ? kRed : kBlack);
    }
    for (int y = -1400; y <= 1000; y += 100) {
        SCOPED_TRACE("horizontal grid line " + std::to_string(y));
        // The same for level lines: x = -950 and x = 1350 lie halfway between upright ones, in the
        // outermost columns.
        EXPECT_EQ(At(img, -950, y), y == -200 ? kRed : kBlack);
        EXPECT_EQ(At(img, 1350, y), y == -200 ? kRed : kBlack);
    }
    EXPECT_EQ(At(img, -950, -1350), kWhite) << "inside a grid square";
    // y = 0 is itself a level grid line, so this dot would be black if that line ran past the
    // grid's left edge. The next check does the same for the upright line x = 0 at the top.
    EXPECT_EQ(img.pixelColor(PxX(-1000) - 2, PxY(0)), kWhite) << "nothing left of the grid";
    EXPECT_EQ(img.pixelColor(PxX(0), PxY(1000) - 2), kWhite) << "nothing above the grid";
    EXPECT_EQ(At(img, 1200, -200), kBlue) << "the start point";

    // Both circles have radius 1000 measured along x, also upward and down.
    const int r = static_cast<int>(std::lround(1000 * 8310.0 / 5200 / kTwipsPerPixel * ratio()));
    // At ratio 1 the radius is 106.5, rounded to 107 dots. Measured with the y scale it would be
    // 101, so a circle squeezed to the window's proportions would miss the dots above and below
    // its centre.
    for (const QPoint c : {QPoint(PxX(2800), PxY(-200)), QPoint(PxX(200), PxY(-2800))}) {
        for (const QPoint d : {QPoint(r, 0), QPoint(-r, 0), QPoint(0, r), QPoint(0, -r)}) {
            bool found = false;
            // The search moves one dot along the outline, not towards or away from the centre, so
            // it allows for rounding of the centre without loosening the radius.
            for (int e = -1; e <= 1; ++e)
                found = found || img.pixelColor(c + d + (d.x() ? QPoint(0, e) : QPoint(e, 0))) == kBlack;
            EXPECT_TRUE(found) << "circle at " << c.x() << "," << c.y() << " through offset " << d.x() << "," << d.y();
        }
        EXPECT_EQ(img.pixelColor(c), kWhite) << "the circles are outlines";
    }

    // The two labels start at their current points, below and right of them.
    auto inkRight = [&](double x, double y) {
        int ink = 0;
        // The box of 60 by 14 pixels grows with the ratio and covers the same part of the board at
        // any scale. For both labels it lies well inside the circle round it, so the outline adds
        // no ink to the count.
        for (int dy = 0; dy < 14 * ratio(); ++dy)
            for (int dx = 0; dx < 60 * ratio(); ++dx)
                if (img.pixelColor(PxX(x) + dx, PxY(y) + dy) != kWhite) ++ink;
        return ink;
    };
    // Asks for some ink, not for exact glyphs, so the check doesn't depend on how the font is
    // drawn.
    EXPECT_GT(inkRight(2500, -300), 20) << "Y = Sin 6θ";
    EXPECT_GT(inkRight(-90, -2900), 20) << "X = Cos 5θ";
    EXPECT_EQ(img.pixelColor(PxX(2500) - 3, PxY(-300) + 6), kWhite) << "nothing left of the label";
}

TEST_F(BoardTest, SegmentsAreBlueAndStayInsideTheFiguresSquare) {
    const QImage before = board().Image();
    // At step 0.5 these ticks plot θ = 0 to 359.5, one full round of the figure.
    Ticks(720);
    const QImage after = board().Image();
    ExpectChangesOnlyInsideTheFigure(before, after);
    // Points the figure passes through: each end of a segment is drawn.
    for (float theta : {36.0f, 90.0f, 15.0f, 181.5f, 359.5f}) {
        // The angles are multiples of 0.5, which floats add without rounding, so each was plotted
        // exactly; 359.5 is the point of tick 720.
        const model::PlotPoint p = model::FigurePoint(theta, 5, 6, 200, -200, 1000, +1);
        EXPECT_EQ(At(after, p.x, p.y), kBlue) << "θ = " << theta;
    }
}

TEST_F(BoardTest, ThetaGrowsWithoutWrappingAndTheFigureRetracesItself) {
    // Tick 720 plots 359.5 and leaves θ at 360, so the point at 360 itself takes the one tick that
    // follows.
    Ticks(720);
    EXPECT_EQ(board().Caption(), kHead + kGap + "360.000");
    Ticks(1);
    // x may be held tighter than y. An angle off by a tiny d moves y by 1000 * d but x by only 500
    // * d * d: for d = 1e-6 that is 1e-3 against 5e-10.
    EXPECT_NEAR(model::TheFigure().lastX, 1200, 1e-6) << "at 360 the figure is back at its start";
    EXPECT_NEAR(model::TheFigure().lastY, -200, 1e-3);
    const QImage closed = board().Image();
    // 761 ticks in all, so θ = 380.5. With m = 5 and n = 6 another 360 degrees adds whole turns to
    // both angles, and the segments fall on dots that are already blue.
    Ticks(40);
    EXPECT_EQ(board().Caption(), kHead + kGap + "380.500");
    EXPECT_EQ(board().Image(), closed) << "whole multipliers retrace the same dots";
}

TEST_F(BoardTest, ThetaStopsGrowingWhereTheStepIsLostButTheBoardRuns) {
    // Both are set after SetUp has opened the board, because opening puts θ back to 0.
    model::TheFigure().step = 0.005f;
    model::TheFigure().theta = 131072;
    board().Timer1.Fire();
    // From 131072 (2 to the 17th) floats are 1/64 = 0.0156 apart. The step 0.005 is less than half
    // of that, so the sum rounds back to 131072.
    EXPECT_EQ(model::TheFigure().theta, 131072);
    EXPECT_EQ(board().Caption(), kHead + kGap + "131072.000");
    EXPECT_TRUE(board().Timer1.Enabled());
}

TEST_F(BoardTest, PauseStopsTheTicksAndResumeContinuesFromTheSamePoint) {
    // Leaves θ = 2 with the point of θ = 1.5 drawn last. The pen, read below, stands on that
    // earlier point.
    Ticks(4);
    const float theta = model::TheFigure().theta;
    const float x = board().CurrentX(), y = board().CurrentY();
    const std::string caption = board().Caption();
    const QImage image = board().Image();

    board().Command1.Press();
    EXPECT_FALSE(board().Timer1.Enabled());
    EXPECT_EQ(board().Command1.Caption(), "再開");
    // Even a tick fired by hand must do nothing while the timer is disabled.
    Ticks(3);
    EXPECT_EQ(model::TheFigure().theta, theta);
    EXPECT_EQ(board().Caption(), caption);
    EXPECT_EQ(board().Image(), image);
    EXPECT_EQ(board().CurrentX(), x);
    EXPECT_EQ(board().CurrentY(), y);

    board().Command1.Press();
    EXPECT_TRUE(board().Timer1.Enabled());
    EXPECT_EQ(board().Command1.Caption(), "一時停止");
    board().Timer1.Fire();
    const model::PlotPoint p = model::FigurePoint(theta, 5, 6, 200, -200, 1000, +1);
    EXPECT_EQ(model::TheFigure().lastX, p.x) << "the next point is the one at the paused θ";
    EXPECT_EQ(model::TheFigure().theta, model::Sum32(theta, 0.5));
    // The segment joins the point drawn before the pause to the new one.
    const QImage resumed = board().Image();
    // From θ = 1.5 to 2 the segment climbs about 51 units, some 5 dots at ratio 1. Its middle lies
    // about 2.6 dots from either end, beyond the one dot that Near allows, so a blue end point
    // alone can't satisfy the check.
    const double midX = (x + p.x) / 2, midY = (y + p.y) / 2;
    EXPECT_TRUE(Near(resumed, midX, midY, kBlue)) << "no gap between the old point and the new";
}

TEST_F(BoardTest, PrintStopsTheTimerShowsInsatuAndLeavesTheBoardPaused) {
    struct Row {
        const char* name;
        bool pausedFirst;
    };
    // Printing must end in the same paused state from both starts; had it merely toggled the
    // timer, the second row would leave it running.
    for (const Row row : {Row{"from-running", false}, Row{"from-paused", true}}) {
        SCOPED_TRACE(row.name);
        board().Command3.Press();
        Open();
        Ticks(3);
        if (row.pausedFirst) board().Command1.Press();
        const float theta = model::TheFigure().theta;
        int shown = 0;
        // Set before the press, which returns only once the confirmation has closed. The driver
        // looks at the open window and presses nothing in it.
        toolkit::App::SetModalDriver([&](toolkit::Form& f) {
            ASSERT_EQ(&f, &TheInsatu());
            EXPECT_TRUE(TheInsatu().IsVisible());
            EXPECT_FALSE(board().Timer1.Enabled()) << "no tick while the confirmation is open";
            EXPECT_EQ(QApplication::activeModalWidget(), TheInsatu().Widget());
            // Counts last, so a different form, which leaves the lambda at the ASSERT, also shows
            // as a count of 0 below.
            ++shown;
        });
        board().Command2.Press();
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(TheInsatu().IsLoaded());
        EXPECT_FALSE(board().Timer1.Enabled());
        EXPECT_EQ(board().Command1.Caption(), "再開");
        EXPECT_EQ(model::TheFigure().theta, theta);
        board().Command1.Press();
        EXPECT_TRUE(board().Timer1.Enabled()) << "the pause button starts it again";
    }
}

TEST_F(BoardTest, ClosingWhilePausedAndReopeningGivesAFreshRunningBoard) {
    // Taken before any tick: the bare background with its blue start point, which the reopened
    // board must match dot for dot.
    const QImage fresh = board().Image();
    Ticks(50);
    board().Command1.Press();
    board().Command3.Press();
    EXPECT_FALSE(board().IsLoaded());
    // 50 ticks of 0.5. It is the next opening, not the closing, that sets θ to 0.
    EXPECT_EQ(model::TheFigure().theta, 25) << "closing leaves the figure state alone";
    Open();
    EXPECT_TRUE(board().Timer1.Enabled());
    EXPECT_EQ(board().Command1.Caption(), "一時停止");
    EXPECT_EQ(board().Widget()->focusWidget(), board().Command1.Widget()) << "first in the tab order";
    EXPECT_EQ(model::TheFigure().theta, 0);
    EXPECT_EQ(board().Image(), fresh);
}

TEST_F(BoardTest, MultipliersNearTheDoubleRangeDrawNoNaN) {
    // θ·k·m overflows once θ passes about 103 for m = 1e308; before that the
    // cosines of huge angles are meaningless but finite.
    struct Row {
        const char* name;
        double m;
        float n;
    };
    // The limit depends on m: 1.7e308 overflows from about θ = 61, earlier than 1e308. n = 3e38
    // times π/180 stays within a double but would pass the range of a float at about θ = 65.
    const Row rows[] = {{"m-1e308", 1e308, 6}, {"n-3e38", 5, 3e38f}, {"both", -1.7e308, -3.4e38f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        board().Command3.Press();
        model::TheFigure().m = row.m;
        model::TheFigure().n = row.n;
        Open();
        const QImage before = board().Image();
        // 300 ticks of 0.5 reach θ = 150, well past the angles at which the products with m
        // overflow.
        for (int tick = 0; tick < 300; ++tick) {
            board().Timer1.Fire();
            for (const toolkit::LineControl* l : {&board().LineY, &board().LineX, &board().Line1, &board().Line2})
                for (float v : {l->X1(), l->Y1(), l->X2(), l->Y2()}) ASSERT_TRUE(std::isfinite(v)) << tick;
            // Past the overflow too, the tip must lie on the circle, so a finite but arbitrary
            // position isn't enough.
            ASSERT_NEAR(std::hypot(board().LineY.X2() - 2800, board().LineY.Y2() + 200), 1000, 1e-2) << tick;
            ASSERT_NEAR(std::hypot(board().LineX.X2() - 200, board().LineX.Y2() + 2800), 1000, 1e-2) << tick;
            // A comparison with NaN is false, so these four bounds refuse NaN as well as points
            // outside the square.
            ASSERT_GE(model::TheFigure().lastX, -800) << tick;
            ASSERT_LE(model::TheFigure().lastX, 1200) << tick;
            ASSERT_GE(model::TheFigure().lastY, -1200) << tick;
            ASSERT_LE(model::TheFigure().lastY, 800) << tick;
        }
        EXPECT_EQ(board().Caption().find("Overflow"), std::string::npos) << board().Caption();
        // Searches for the end of the caption, since the head differs from row to row. Reaching
        // 150.000 proves that no tick stopped the board.
        EXPECT_NE(board().Caption().find("θ= 150.000"), std::string::npos) << board().Caption();
        ExpectChangesOnlyInsideTheFigure(before, board().Image());
    }
}

// Records the region of every paint the board's window gets.
class PaintRecorder : public QObject {
public:
    // Grows by union until the test empties it, so one tick's paints add up even when they come as
    // several events.
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        // false passes the event on, so the window still paints itself while it is watched.
        return false;
    }
};

TEST_F(BoardTest, ATickRepaintsOnlyWhatItChanged) {
    QWidget* w = board().Widget();
    PaintRecorder recorder;
    w->installEventFilter(&recorder);
    // Paints are delivered here, never the timer's own ticks.
    auto flush = [] { QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers); };
    // Delivers the paint left over from the showing. Without this it would be counted with the
    // first tick's.
    flush();
    ASSERT_FALSE(recorder.painted.isEmpty()) << "the first showing paints the window";
    std::int64_t most = 0;
    for (int tick = 1; tick <= 100; ++tick) {
        recorder.painted = QRegion();
        board().Timer1.Fire();
        flush();
        std::int64_t area = 0;
        // The rectangles of a QRegion don't overlap, so their areas add up to the painted area.
        for (const QRect& r : recorder.painted) area += std::int64_t{r.width()} * r.height();
        // The first tick takes the lines away from their designed places.
        if (tick > 1) most = std::max(most, area);
        // Paint regions are in the widget's logical pixels, not in dots of the image, so twips are
        // divided by 15 without the device pixel ratio.
        const QPoint tip(static_cast<int>(board().LineY.X2Twips() / kTwipsPerPixel),
                         static_cast<int>(board().LineY.Y2Twips() / kTwipsPerPixel));
        ASSERT_TRUE(recorder.painted.contains(tip)) << tick << ": the moved line is repainted";
    }
    const std::int64_t whole = std::int64_t{w->width()} * w->height();
    // For a window of 554 by 526 pixels the limit is 29140 of 291404. The comparison uses the
    // worst tick, so a single full repaint after the first tick fails it.
    EXPECT_LT(most, whole / 10) << "a tick repaints a small part of the window, " << most << " of " << whole;
    w->removeEventFilter(&recorder);
}

}  // namespace
}  // namespace pendara::figure::testing
