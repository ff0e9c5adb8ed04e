// The running saver on a real X server: what the server shows is the
// background colour of the tick with the picture where the tick put it,
// after ticks that moved the picture, after a bounce off an edge, a new
// cycle that clears the picture, an exposure, and a change of the picture
// between ticks.
// Run by on_own_xvfb.sh.
#include <QGuiApplication>

#include <algorithm>

#include "../screen_compare.h"
#include "saver_fixture.h"

namespace pendara::testing {
namespace {

class SaverScreenTest : public SaverTest {
protected:
    void SetUp() override {
        SaverTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X platform";
    }
    static saver::Form1& window() { return saver::TheSaverWindow(); }
    void Open(double ys, std::int16_t xs) {
        UseScreenSettings(ys, xs);
        window().Load();
        window().Show();
        ASSERT_TRUE(WaitShown(*window().Widget()));
    }
    static void Ticks(int n) {
        for (int i = 0; i < n && window().IsLoaded(); ++i) {
            window().Timer1.Fire();
            ProcessEvents();
        }
    }
    // What the screen shows of the window: scaled, a window over the whole
    // screen may reach a dot past its edge.
    static std::string Check() {
        const QRect screen(QPoint(0, 0), ScreenDots(*window().Widget()));
        return Differences(OnScreen(*window().Widget()).copy(screen), FullRepaint().copy(screen));
    }
    // The square as Qt paints it is its image dot for dot, and the image
    // holds the whole figure (radius 1980 of the square's 2000): what it
    // has drawn reaches within a few dots of each edge.
    static std::string FigureFillsTheSquare() {
        const QImage image = window().Picture1.Image();
        const QImage painted = window().Picture1.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (const std::string d = Differences(painted, image); !d.empty()) return "painted: " + d;
        QRect drawn;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFFu) != 0) drawn |= QRect(x, y, 1, 1);
        const int margin = std::max(2, image.width() / 50);
        if (drawn.left() > margin || drawn.top() > margin || drawn.right() < image.width() - 1 - margin ||
            drawn.bottom() < image.height() - 1 - margin)
            return "the figure lies at " + std::to_string(drawn.x()) + "," + std::to_string(drawn.y()) + " " +
                   std::to_string(drawn.width()) + "x" + std::to_string(drawn.height()) + " in a square of " +
                   std::to_string(image.width());
        return "";
    }
};

TEST_F(SaverScreenTest, ShowsTheTicksBackgroundAndPicture) {
    struct Row {
        const char* name;
        int ticks;
    };
    // 40 twips a tick across: the right edge of 1280 pixels comes after
    // about 300 ticks; a cycle (720 degrees at 5 a tick) after 144.
    Open(30, 40);
    for (const Row& row : {Row{"first tick", 1}, Row{"moving", 60}, Row{"a new cycle", 100}, Row{"a bounce", 200}}) {
        Ticks(row.ticks);
        EXPECT_EQ(Check(), "") << row.name;
        // Most of a cycle traced: 300 degrees of its 360.
        if (row.ticks == 60) EXPECT_EQ(FigureFillsTheSquare(), "") << row.name;
    }
    Expose(*window().Widget());
    EXPECT_EQ(Check(), "") << "exposed";
    Ticks(30);
    EXPECT_EQ(Check(), "") << "ticking after the exposure";
    // Drawn into between ticks: the ticks after it move the picture as it
    // is now, not as the last tick left it.
    window().Picture1.Cls();
    ProcessEvents();
    Ticks(5);
    EXPECT_EQ(Check(), "") << "cleared between ticks";
}

}  // namespace
}  // namespace pendara::testing
