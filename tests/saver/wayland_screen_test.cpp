// The running saver under a Wayland compositor: what the output shows is
// the background colour of the last tick with the picture where that tick
// put it, after ticks in steady succession, after a burst of ticks faster
// than the compositor's frames, once the ticks pause, and after the output
// changes size under the saver. Run by on_own_sway.sh.
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

#include "../wayland_screen.h"
#include "saver_fixture.h"

namespace pendara::testing {
namespace {

class SaverWaylandScreenTest : public SaverTest {
protected:
    void SetUp() override {
        SaverTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("wayland")) GTEST_SKIP() << "needs the Wayland platform";
        firstScale_ = OutputScale();
    }
    void TearDown() override {
        SaverTest::TearDown();
        // The next test starts on the output as the compositor's
        // configuration has it.
        SetOutputSize(kOutput);
        SetOutputScale(firstScale_);
    }
    static void SetOutputScale(double scale) {
        Swaymsg({"output", "HEADLESS-1", "scale", QString::number(scale)});
    }
    static saver::Form1& window() { return saver::TheSaverWindow(); }
    void Open() {
        UseScreenSettings();
        window().Load();
        window().Show();
        ASSERT_TRUE(EventuallyHolds([] { return FullscreenOfSize(kOutput); }));
    }
    // Each tick followed by the events it brings (the compositor's frames).
    static void Ticks(int n) {
        for (int i = 0; i < n && window().IsLoaded(); ++i) {
            window().Timer1.Fire();
            ProcessEvents();
        }
    }
    // Ticks with no event between them: more than a frame's worth.
    static void Burst(int n) {
        for (int i = 0; i < n && window().IsLoaded(); ++i) window().Timer1.Fire();
    }
    // A mode of that size: the output's and the window's size in its
    // scale's pixels (a dot more or less where the scale does not divide),
    // the window at its screen's ratio.
    static bool FullscreenOfSize(const QSize& mode) {
        const std::optional<SwayWindow> w = FindSwayWindow("Form1");
        const QWindow* shown = window().Widget()->windowHandle();
        if (!shown || !shown->screen() || shown->devicePixelRatio() != shown->screen()->devicePixelRatio()) return false;
        const QSize size = window().Widget()->screen()->geometry().size();
        const QSizeF scaled = QSizeF(mode) / OutputScale();
        return w && w->fullscreen && std::abs(size.width() - scaled.width()) <= 1 &&
               std::abs(size.height() - scaled.height()) <= 1 && w->client == QRect(QPoint(0, 0), size) &&
               window().Widget()->size() == size;
    }
    static void SetOutputSize(const QSize& size) {
        Swaymsg({"output", "HEADLESS-1", "resolution", QString("%1x%2").arg(size.width()).arg(size.height())});
    }
    // The saver covers the whole output.
    static std::string Check() {
        return ShownAsARepaint(
            [] {
                const std::optional<SwayWindow> w = FindSwayWindow("Form1");
                return w ? w->client : QRect();
            },
            *window().Widget(), FullRepaint());
    }

    static constexpr QSize kOutput{1920, 1080};
    double firstScale_ = 1;
};

TEST_F(SaverWaylandScreenTest, ShowsTheLastTicksBackgroundAndPicture) {
    struct Row {
        const char* name;
        void (*run)(int);
        int ticks;
    };
    // 40 twips a tick across: the right edge of 1920 pixels comes after
    // about 560 ticks; a cycle (720 degrees at 5 a tick) after 144.
    Open();
    for (const Row& row : {Row{"first tick", Ticks, 1}, Row{"moving", Ticks, 60}, Row{"a new cycle", Ticks, 100},
                           Row{"a burst between frames", Burst, 50}, Row{"a bounce", Ticks, 450},
                           Row{"a burst after the bounce", Burst, 20}}) {
        row.run(row.ticks);
        EXPECT_EQ(Check(), "") << row.name;
    }
}

// Another mode or another scale of the output under the running saver
// (each row from the one before), up to four times the pixels of the
// first.
TEST_F(SaverWaylandScreenTest, FollowsTheOutputsNewSize) {
    struct Row {
        const char* name;
        QSize size;
        double scale;
    };
    Open();
    Ticks(30);
    const double first = firstScale_;
    for (const Row& row : {Row{"smaller", {1280, 1024}, first}, Row{"larger again", {1920, 1080}, first},
                           Row{"four times the pixels", {3840, 2160}, first}, Row{"narrow", {800, 600}, first},
                           Row{"scale 2", {1920, 1080}, 2},
                           Row{"scale 1.5", {1920, 1080}, 1.5}, Row{"scale 1", {1920, 1080}, 1},
                           Row{"scale 1.25", {1920, 1080}, 1.25}}) {
        SetOutputSize(row.size);
        SetOutputScale(row.scale);
        ASSERT_TRUE(EventuallyHolds([&] { return FullscreenOfSize(row.size); })) << row.name;
        EXPECT_EQ(Check(), "") << row.name << ", before a tick";
        Ticks(40);
        EXPECT_EQ(Check(), "") << row.name << ", after ticks";
    }
}

}  // namespace
}  // namespace pendara::testing
