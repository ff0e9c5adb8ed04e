// The running board under a Wayland compositor: the window's pixels on the
// output are what a repaint of the board draws (its image with the curve,
// the four lines above it, the buttons), and the title the compositor holds
// is the board's newest caption, after steady ticks, after a burst of ticks
// faster than the compositor's frames, and once the ticks stop (paused);
// at the output's scale, and when the scale changes. Run by on_own_sway.sh.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

#include "../wayland_screen.h"
#include "figure_fixture.h"

namespace pendara::figure::testing {
namespace {

using pendara::testing::EventuallyHolds;
using pendara::testing::FindSwayWindow;
using pendara::testing::ProcessEvents;
using pendara::testing::SwayWindow;

// The caption's beginning for m = 5, n = 6, before and after the first tick.
constexpr const char* kCaptionHead = "X = Cos  5θ     Y = Sin  6";

class BoardWaylandScreenTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("wayland")) GTEST_SKIP() << "needs the Wayland platform";
        TheBoard().Load();
        TheBoard().Show();
        ASSERT_TRUE(EventuallyHolds([] { return Window() && Window()->client.size() == Widget().size(); }));
    }
    static QWidget& Widget() { return *TheBoard().Widget(); }
    static std::optional<SwayWindow> Window() { return FindSwayWindow(kCaptionHead); }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            TheBoard().Timer1.Fire();
            ProcessEvents();
        }
    }
    static void Burst(int n) {
        for (int i = 0; i < n; ++i) TheBoard().Timer1.Fire();
    }
    // The client area only: a title bar and border of the compositor's may
    // stand around it.
    static QRect Client() { return Window() ? Window()->client : QRect(); }
    static std::string Pixels() {
        return pendara::testing::ShownAsARepaint(Client, Widget(),
                                                 Widget().grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
    // The grid square on the output's image of the window: -1000 to 1400
    // across and 1000 to -1400 down, of the 5200 units across and down the
    // window, a dot inside its edges.
    static QRect GridOn(const QImage& shown) {
        const double kx = double(shown.width()) / 5200, ky = double(shown.height()) / 5200;
        return QRect(QPoint(int(std::ceil(200 * kx)) + 1, int(std::ceil(200 * ky)) + 1),
                     QPoint(int(2600 * kx) - 1, int(2600 * ky) - 1));
    }
    // The figure's blue dots on the output that lie off the grid square
    // (the figure, of radius 1000 about its centre, lies well inside it).
    static int FigureDotsOffTheGrid() {
        const QImage shown = pendara::testing::SettledOutput(Client);
        const QRect grid = GridOn(shown);
        int off = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb c = shown.pixel(x, y);
                off += qBlue(c) - qRed(c) > 100 && qBlue(c) - qGreen(c) > 100 && !grid.contains(x, y);
            }
        return off;
    }
    // The title the compositor holds, once it is the board's caption (or
    // the last one seen by the deadline).
    static std::string Title() {
        std::string last;
        EventuallyHolds([&] {
            const std::optional<SwayWindow> w = Window();
            last = w ? w->name : "no window";
            return last == TheBoard().Caption();
        });
        return last;
    }
};

TEST_F(BoardWaylandScreenTest, ShowsWhatARepaintDrawsAndTheNewestCaption) {
    struct Row {
        const char* name;
        void (*run)(int);
        int step;  // thousandths
        int ticks;
    };
    for (const Row& row : {Row{"one tick", Ticks, 500, 1}, Row{"coarse step", Ticks, 500, 400},
                           Row{"fine step", Ticks, 5, 300}, Row{"a burst between frames", Burst, 500, 200},
                           Row{"a burst of one", Burst, 500, 1}}) {
        model::TheFigure().step = static_cast<float>(row.step) / 1000;
        row.run(row.ticks);
        EXPECT_EQ(Pixels(), "") << row.name;
        EXPECT_EQ(Title(), TheBoard().Caption()) << row.name;
    }
    Burst(37);
    TheBoard().Command1.Press();  // pause
    EXPECT_EQ(Pixels(), "") << "paused";
    EXPECT_EQ(Title(), TheBoard().Caption()) << "paused";
    TheBoard().Command1.Press();  // resume
    Ticks(200);
    EXPECT_EQ(Pixels(), "") << "resumed";
    EXPECT_EQ(Title(), TheBoard().Caption()) << "resumed";
}

// On Wayland the icon waits for the window's first frame: it must come all
// the same, at all six sizes.
TEST_F(BoardWaylandScreenTest, TakesTheProgramsIconOnceOnTheOutput) {
    EXPECT_TRUE(EventuallyHolds([] { return Widget().windowIcon().availableSizes().size() == 6; }))
        << Widget().windowIcon().availableSizes().size() << " sizes";
}

// The output's scale changed under the running board (each row from the
// one before): the board keeps its drawing, θ and its buttons, takes the
// new scale's dots, and its ticks go on as a repaint draws them, the
// figure where it was.
TEST_F(BoardWaylandScreenTest, KeepsItsStateWhenTheOutputsScaleChanges) {
    struct Row {
        const char* name;
        double scale;
    };
    // An output that holds the board at scale 2.
    ASSERT_TRUE(pendara::testing::Swaymsg({"output", "HEADLESS-1", "resolution", "2560x1440"}));
    const double first = pendara::testing::OutputScale();
    Ticks(100);
    TheBoard().Command1.Press();  // paused: nothing but the change moves
    for (const Row& row :
         {Row{"to 2", 2}, Row{"to 1.5", 1.5}, Row{"to 1", 1}, Row{"to 1.25", 1.25}, Row{"back", first}}) {
        const float theta = model::TheFigure().theta;
        const std::string caption = TheBoard().Caption();
        ASSERT_TRUE(pendara::testing::Swaymsg({"output", "HEADLESS-1", "scale", QString::number(row.scale)})) << row.name;
        // The window at its screen's new ratio, back over the output, whose
        // size changed with it.
        ASSERT_TRUE(EventuallyHolds([&] {
            const QWindow* w = Widget().windowHandle();
            return pendara::testing::OutputScale() == row.scale && w && w->screen() &&
                   w->devicePixelRatio() == w->screen()->devicePixelRatio() && Window() &&
                   Window()->client.size() == Widget().size();
        })) << row.name;
        pendara::testing::Swaymsg(
            {QString("[pid=%1]").arg(QCoreApplication::applicationPid()), "move", "position", "center"});
        EXPECT_EQ(Pixels(), "") << row.name << ", paused";
        EXPECT_EQ(model::TheFigure().theta, theta) << row.name;
        EXPECT_EQ(TheBoard().Caption(), caption) << row.name;
        EXPECT_EQ(TheBoard().Command1.Caption(), "再開") << row.name;
        TheBoard().Command1.Press();
        Ticks(100);
        EXPECT_EQ(Pixels(), "") << row.name << ", ticking";
        EXPECT_EQ(FigureDotsOffTheGrid(), 0) << row.name << ", the figure drawn at the new scale";
        TheBoard().Command1.Press();
    }
    // The output as the compositor's configuration has it.
    pendara::testing::Swaymsg({"output", "HEADLESS-1", "resolution", "1920x1080"});
}

// What the user sees on an output of any scale, as the compositor shows
// it (on an output of a fractional scale it shrinks what Qt draws at the
// next whole ratio): the grid's 25 upright and 25 level lines, the red
// upright axis among them, each whole across the grid.
TEST_F(BoardWaylandScreenTest, TheGridShowsWholeOnTheOutput) {
    ASSERT_EQ(Pixels(), "") << "drawn";
    const QImage shown = pendara::testing::SettledOutput(Client);
    const QRect grid = GridOn(shown);
    const QImage area = shown.copy(grid.adjusted(-2, 0, 2, 0)), across = shown.copy(grid.adjusted(0, -2, 0, 2));
    // Blended by the compositor's filter with the white beside them: any
    // dot clearly not white, but for the purple projection lines that run
    // across the grid too.
    auto purplish = [](QRgb c) { return qRed(c) - qGreen(c) > 30 && qBlue(c) - qGreen(c) > 30; };
    auto drawn = [&](QRgb c) { return qGray(c) < 200 && !purplish(c); };
    auto reddish = [](QRgb c) { return qRed(c) - qGreen(c) > 50 && qRed(c) - qBlue(c) > 50; };
    // Where the figure and the projection lines cross a line, it is under
    // them.
    constexpr double kMostly = 0.9;
    EXPECT_EQ(pendara::testing::LinesAcross(area, true, kMostly, drawn), 25) << "upright grid lines";
    EXPECT_EQ(pendara::testing::LinesAcross(across, false, kMostly, drawn), 25) << "level grid lines";
    EXPECT_EQ(pendara::testing::LinesAcross(area, true, kMostly, reddish), 1) << "the red upright axis";
}

}  // namespace
}  // namespace pendara::figure::testing
