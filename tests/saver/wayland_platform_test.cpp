// The saver's services in a Wayland session, driven by pointer events as
// the saver's surface receives them: the cursor position counts from where
// the pointer first showed on the surface, only sideways moves close the
// window, and the stacking is never asked of the desktop.
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <vector>

#include "saver/form1.h"
#include "saver/wayland_platform.h"
#include "saver_fixture.h"

namespace pendara::testing {
namespace {

class WaylandSaverTest : public SaverTest {
public:
    void SetUp() override {
        SaverTest::SetUp();
        saver::SetPlatformForTesting(&wayland);
    }
    void TearDown() override {
        saver::TheSettings().preview = -1;
        toolkit::App::Dispatch([this] {
            if (window.IsLoaded()) window.Unload();
        });
        SaverTest::TearDown();
    }
    void Open() {
        saver::SaverSettings& s = saver::TheSettings();
        s.M = 2.0f;
        s.N = 3.0f;
        s.S = 0.5f;
        s.Ys = 0.0;
        s.theta = 0;
        s.preview = -1;
        window.Load();
        window.Show();
    }
    void Tick() { window.Timer1.Fire(); }
    QWindow* Surface() const { return window.Widget() ? window.Widget()->windowHandle() : nullptr; }

    saver::WaylandPlatform wayland{platform};
    saver::Form1 window;
};

// Pointer events as the compositor delivers them to a surface.
void Enter(QWindow* w, QPoint p) {
    QEnterEvent e(p, p, p);
    QCoreApplication::sendEvent(w, &e);
}
void Move(QWindow* w, QPoint p) {
    QMouseEvent e(QEvent::MouseMove, p, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST_F(WaylandSaverTest, PointerCountsFromWhereItFirstShowsOnTheSurface) {
    struct Step {
        enum { kEnter, kMove, kTick } what;
        QPoint at;
    };
    const auto enter = [](int x, int y) { return Step{Step::kEnter, {x, y}}; };
    const auto move = [](int x, int y) { return Step{Step::kMove, {x, y}}; };
    const Step tick{Step::kTick, {}};
    struct Row {
        const char* name;
        std::vector<Step> steps;
        bool closes;
    };
    const Row rows[] = {
        {"pointer_under_the_new_surface", {enter(1900, 1060), tick, tick}, false},
        {"first_event_a_move", {move(700, 200), tick, tick}, false},
        {"vertical_moves", {enter(500, 300), tick, move(500, 900), tick, move(500, 20), tick}, false},
        {"one_pixel_sideways", {enter(500, 300), tick, move(501, 300), tick}, true},
        {"sideways_after_a_vertical_move", {enter(500, 300), tick, move(500, 400), tick, move(480, 400), tick}, true},
        {"there_and_back_between_ticks", {enter(500, 300), tick, move(600, 300), move(500, 310), tick}, false},
        {"leaves_and_enters_elsewhere", {enter(500, 300), tick, enter(900, 300), tick}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Open();
        ASSERT_NE(Surface(), nullptr);
        for (const Step& s : r.steps) {
            if (!window.IsLoaded()) break;
            if (s.what == Step::kEnter) Enter(Surface(), s.at);
            if (s.what == Step::kMove) Move(Surface(), s.at);
            if (s.what == Step::kTick) Tick();
        }
        EXPECT_EQ(window.IsLoaded(), !r.closes);
        if (window.IsLoaded()) window.SendKeyPress('q');
    }
}

TEST_F(WaylandSaverTest, OtherWindowsAndTheNextPreviewStartAfresh) {
    // The pointer over another of the program's windows (the dialog under
    // the preview) is not the saver's.
    QWidget other;
    other.show();
    Open();
    Enter(Surface(), {500, 300});
    Tick();
    Enter(other.windowHandle(), {10, 10});
    Move(other.windowHandle(), {900, 10});
    Tick();
    EXPECT_TRUE(window.IsLoaded()) << "moves over another window";

    // A second preview: its surface's first position is again no movement.
    window.SendKeyPress('q');
    ASSERT_FALSE(window.IsLoaded());
    Open();
    Enter(Surface(), {1200, 700});
    Tick();
    EXPECT_TRUE(window.IsLoaded()) << "the pointer under the new preview";
    Move(Surface(), {1210, 700});
    Tick();
    EXPECT_FALSE(window.IsLoaded());
}

TEST_F(WaylandSaverTest, StackingIsTheCompositorsAndTheRestIsTheDesktops) {
    Open();
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"ShowCursor(FALSE)", "ImmAssociateContext(0)"}));
    EXPECT_FALSE(window.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_LT(platform.displayCount, 0);
    EXPECT_EQ(platform.attached, 0);
    platform.calls.clear();
    window.SendKeyPress('q');
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"ShowCursor(TRUE)", "ImmAssociateContext(1)"}));
}

}  // namespace
}  // namespace pendara::testing
