// The running board under a Wayland compositor: the window's pixels on the
// output are what a repaint of the board draws (its image with the curve,
// the four lines above it, the buttons), and the title the compositor holds
// is the board's newest caption, after steady ticks, after a burst of ticks
// faster than the compositor's frames, and once the ticks stop (paused).
// Run by on_own_sway.sh.
#include <QGuiApplication>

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
    static std::string Pixels() {
        return pendara::testing::ShownOnOutput([] { return Window() ? Window()->client : QRect(); },
                                               Widget().grab().toImage().convertToFormat(QImage::Format_RGB32));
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

}  // namespace
}  // namespace pendara::figure::testing
