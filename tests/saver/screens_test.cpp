// The saver on a desktop of two screens (the offscreen platform given two:
// the primary 1024 x 768 to the right of an 800 x 600 one, so that the
// saver's screen does not begin at the desktop's origin): the
// saver window on the primary, the other one covered; the cover hides the
// cursor and ends the saver as the saver window does; the dialog's preview
// stays as it is. Run with two_screens.json; the screens to cover, from
// any list of screens, without.
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>

#include "curve/toolkit/screens.h"
#include "saver/cover.h"
#include "saver/wayland_platform.h"
#include "saver_fixture.h"

namespace pendara::testing {
namespace {

// A screen is covered when its name is not the saver's and, with span set, when its area shares no
// pixel with the saver's area. RIGHT starts at x 1920, exactly where MAIN's 1920 columns end, so
// it is covered; OVER starts at 1800 and shares 120 columns with MAIN, so it is left out.
TEST(ScreensToCover, EveryScreenButTheSaversAndNoneThatShowsItsPixels) {
    using toolkit::ScreenArea;
    const ScreenArea main{"MAIN", 0, 0, 1920, 1080}, right{"RIGHT", 1920, 0, 1280, 1024},
        mirror{"MIRROR", 0, 0, 1920, 1080}, overlapping{"OVER", 1800, 0, 1024, 768},
        mirrorOfRight{"RIGHT-2", 1920, 0, 1280, 1024}, below{"BELOW", 0, 1080, 1920, 1080},
        left{"LEFT", 0, 0, 960, 1080}, rightHalf{"HALF", 960, 0, 960, 1080}, whole{"screen", 0, 0, 1920, 1080};
    struct Row {
        const char* name;
        std::vector<ScreenArea> screens;
        std::string saver;
        // True leaves out screens that share pixels with the saver's; false goes by the name
        // alone, so a mirror of MAIN at the same place still gets its cover.
        bool span;  // X11
        std::vector<std::string> covers;
    };
    // The covers are compared in order and follow the order of the screen list. Two screens that
    // mirror each other but not the saver both get a cover. An empty saver name matches no screen,
    // so every one listed is covered.
    const Row rows[] = {
        {"one screen", {main}, "MAIN", true, {}},
        {"side by side", {main, right}, "MAIN", true, {"RIGHT"}},
        {"three", {main, right, below}, "MAIN", true, {"RIGHT", "BELOW"}},
        {"saver not on the first", {right, main}, "MAIN", true, {"RIGHT"}},
        {"mirrored on X11", {main, mirror}, "MAIN", true, {}},
        {"mirrored on Wayland", {main, mirror}, "MAIN", false, {"MIRROR"}},
        {"overlapping in part on X11", {main, overlapping}, "MAIN", true, {}},
        {"two others mirroring each other", {main, right, mirrorOfRight}, "MAIN", true, {"RIGHT", "RIGHT-2"}},
        // The X server's own monitor of the whole screen beside two the
        // user made of its halves.
        {"halves and the whole", {left, rightHalf, whole}, "LEFT", true, {"HALF"}},
        {"saver's screen unknown", {main, right}, "", true, {"MAIN", "RIGHT"}},
    };
    for (const Row& r : rows) EXPECT_EQ(saver::ScreensToCover(r.screens, r.saver, r.span), r.covers) << r.name;
}

class ScreensTest : public SaverTest {
public:
    void SetUp() override {
        SaverTest::SetUp();
        // A skip in SetUp leaves out the test body but still runs TearDown, so Finish must cope
        // with a run that opened no window.
        if (QGuiApplication::screens().size() != 2) GTEST_SKIP() << "needs the two screens of two_screens.json";
        Prepare();
    }
    void TearDown() override {
        Finish();
        SaverTest::TearDown();
    }
    // The program would end here; the next run starts without windows.
    static void Finish() {
        toolkit::App::ResetForTesting();
        saver::TheSettings().preview = -1;
        toolkit::App::Dispatch([] {
            for (saver::Cover* c : saver::ShownCovers()) c->Unload();
            // A run that ended by key or button has already unloaded the saver window, hence the
            // check before unloading it here.
            if (window().IsLoaded()) window().Unload();
        });
    }
    static void Prepare() {
        saver::SaverSettings& s = saver::TheSettings();
        s.M = 2.0f;
        s.N = 3.0f;
        s.S = 0.5f;
        s.Ys = 30.0;
        s.Xs = 45;
        s.Hs = 2;
        s.theta = 0;
        // Zero runs the saver proper; the preview test sets -1 over it.
        s.preview = 0;
    }
    static saver::Form1& window() { return saver::TheSaverWindow(); }
    // "/S" as the start-up opens it, and the queued look at the screens.
    static void Start() {
        toolkit::App::Dispatch([] { saver::ShowSaverOnEveryScreen(); });
        QCoreApplication::processEvents();
    }
    static saver::Cover& OnlyCover() {
        const std::vector<saver::Cover*> covers = saver::ShownCovers();
        // A plain EXPECT because the ASSERT macros return nothing and do not compile in a function
        // with a result. With no cover shown, at(0) then throws, which fails the test instead of
        // reading past an empty list.
        EXPECT_EQ(covers.size(), 1u);
        return *covers.at(0);
    }
    // Qt lists the primary screen first, so 0 is the 1024 x 768 MAIN and 1 the 800 x 600 SIDE.
    static QRect Screen(int i) { return QGuiApplication::screens().at(i)->geometry(); }
};

TEST_F(ScreensTest, SaverOnThePrimaryAndTheOtherScreenCoveredInBlack) {
    Start();
    ASSERT_TRUE(window().IsVisible());
    EXPECT_EQ(window().Widget()->geometry(), Screen(0));
    EXPECT_EQ(window().ScreenName(), "MAIN");
    saver::Cover& cover = OnlyCover();
    ASSERT_TRUE(cover.IsVisible());
    EXPECT_EQ(cover.Widget()->geometry(), Screen(1));
    EXPECT_EQ(cover.ScreenName(), "SIDE");
    EXPECT_TRUE(cover.Widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(cover.Design().showInTaskbar);
    EXPECT_EQ(cover.Widget()->parentWidget(), nullptr) << "no window owns it";
    EXPECT_EQ(window().Widget()->parentWidget(), nullptr) << "no cover owns the saver window";
    const QImage shown = cover.Widget()->grab().toImage();
    EXPECT_EQ(shown.size(), Screen(1).size());
    // The mask drops the alpha byte, so black passes whatever the opacity. The first and the last
    // pixel of the 800 x 600 picture stand for the whole.
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFFu, 0u);
    EXPECT_EQ(shown.pixel(799, 599) & 0xFFFFFFu, 0u);
    // As the saver window: cursor hidden, on top, input method off.
    EXPECT_EQ(platform.calls,
              (std::vector<std::string>{"ShowCursor(FALSE)", "SetWindowPos(TOPMOST, 0, 0, 0, 0, 83)", "ImmAssociateContext(0)",
                                        "ShowCursor(FALSE)", "SetWindowPos(TOPMOST, 0, 0, 0, 0, 83)", "ImmAssociateContext(0)"}));
    // Windows shows the cursor while its display count is zero or more, so a count below zero
    // means hidden.
    EXPECT_LT(platform.displayCount, 0);
}

TEST_F(ScreensTest, ThePrimaryAwayFromTheOriginBouncesTheSquareOffItsOwnEdges) {
    Start();
    // The primary begins 800 pixels into the desktop. The picture's position below is counted from
    // the window's own left edge, so this offset must not enter into it.
    ASSERT_EQ(window().Widget()->geometry().left(), 800);
    // Across from the left edge: no bounce until the right edge of the
    // saver's own screen, 1024 - 412 pixels on.
    for (int i = 0; i < 100; ++i) window().Timer1.Fire();
    EXPECT_EQ(saver::TheSettings().Xs, 45);
    // 100 ticks of 45 units give 4500. The window is 1024 pixels or 15360 units wide at 15 units a
    // pixel, and the picture 412 pixels or 6180 units, so the right limit is 15360 - 6180 = 9180,
    // still far off.
    EXPECT_EQ(window().pictureLeft, 4500);
    // Puts the picture at 9170, 10 units short of the limit and less than one step of 45, so that
    // a single tick brings the bounce without firing some hundred more.
    window().pictureLeft = static_cast<std::int16_t>(window().Width() - 6180 - 10);
    window().Timer1.Fire();
    EXPECT_EQ(saver::TheSettings().Xs, -45) << "bounced off the right edge";
}

TEST_F(ScreensTest, KeyOrButtonOnTheCoverEndsTheSaver) {
    struct Row {
        const char* name;
        std::function<void(saver::Cover&)> act;
        bool ends;
    };
    const Row rows[] = {
        {"letter", [](saver::Cover& c) { QTest::keyClick(c.Widget(), Qt::Key_A); }, true},
        {"enter", [](saver::Cover& c) { QTest::keyClick(c.Widget(), Qt::Key_Return); }, true},
        {"esc", [](saver::Cover& c) { QTest::keyClick(c.Widget(), Qt::Key_Escape); }, true},
        {"left_button", [](saver::Cover& c) { QTest::mouseClick(c.Widget(), Qt::LeftButton); }, true},
        {"right_button", [](saver::Cover& c) { c.SendMouseDown(2); }, true},
        {"shift", [](saver::Cover& c) { QTest::keyClick(c.Widget(), Qt::Key_Shift); }, false},
        {"arrow", [](saver::Cover& c) { QTest::keyClick(c.Widget(), Qt::Key_Left); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row needs a run of its own: an ended program and the calls recorded by the row
        // before would otherwise decide the checks.
        Restart();
        Prepare();
        Start();
        r.act(OnlyCover());
        EXPECT_EQ(toolkit::App::Ended(), r.ends);
        // A key on the cover must close the saver window too, not merely the cover that received
        // it.
        EXPECT_EQ(window().IsLoaded(), !r.ends) << "the saver window's own unload ran";
        if (r.ends) {
            // Guards back(), which is undefined on an empty list.
            ASSERT_FALSE(platform.calls.empty());
            // The last recorded call gives the input method back, so the cleanup of the start's
            // ImmAssociateContext(0) ran to its end.
            EXPECT_EQ(platform.calls.back(), "ImmAssociateContext(1)");
        }
        // Shift and arrow leave the windows open; they are unloaded here so that the next row
        // starts from none.
        Finish();
    }
}

TEST_F(ScreensTest, CursorHiddenOverEveryScreen) {
    // With no recording platform installed, the hiding has to show in Qt's own widget state, which
    // the checks below read.
    saver::SetPlatformForTesting(nullptr);
    Start();
    EXPECT_EQ(window().Widget()->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(OnlyCover().Widget()->cursor().shape(), Qt::BlankCursor);
    EXPECT_TRUE(OnlyCover().Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(OnlyCover().Widget()->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(ScreensTest, PreviewCoversNoOtherScreen) {
    saver::TheSettings().preview = -1;
    // Loaded and shown directly, not through Start, since covers belong to the start on every
    // screen.
    window().Load();
    window().Show();
    EXPECT_TRUE(saver::ShownCovers().empty()) << "the dialog's preview";
    EXPECT_EQ(window().Widget()->geometry(), Screen(1)) << "the screen under its design place, as before";
    window().SendKeyPress('q');
    EXPECT_TRUE(saver::ShownCovers().empty());
}

// On Wayland the pointer is seen over each of the saver's surfaces alone.
void Enter(QWindow* w, QPoint p) {
    // One point serves as local, window and global position, so a test gives places relative to
    // the surface the event goes to.
    QEnterEvent e(p, p, p);
    QCoreApplication::sendEvent(w, &e);
}
void Move(QWindow* w, QPoint p) {
    // No button is held, so this is a bare move and cannot count as a click.
    QMouseEvent e(QEvent::MouseMove, p, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// The places are local to each surface: passing from (1000, 300) on the saver to (10, 300) on the
// cover looks like a jump of 990 pixels but is no move. After that, 200 pixels straight up still
// leave the saver running, while 20 pixels sideways, or a single one from 400 to 399, end it.
TEST_F(ScreensTest, OnWaylandAMoveOverTheCoverCountsAndPassingOntoItDoesNot) {
    struct Row {
        const char* name;
        std::function<void(QWindow* saver, QWindow* cover)> act;
        bool ends;
    };
    const Row rows[] = {
        {"onto_the_cover", [](QWindow* s, QWindow* c) { Enter(s, {1000, 300}); Enter(c, {10, 300}); }, false},
        {"onto_the_cover_then_up", [](QWindow* s, QWindow* c) { Enter(s, {1000, 300}); Enter(c, {10, 300}); Move(c, {10, 100}); }, false},
        {"onto_the_cover_then_sideways", [](QWindow* s, QWindow* c) { Enter(s, {1000, 300}); Enter(c, {10, 300}); Move(c, {30, 300}); }, true},
        {"sideways_over_the_cover_alone", [](QWindow*, QWindow* c) { Enter(c, {400, 300}); Move(c, {399, 300}); }, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        Prepare();
        // Lives for one row and wraps the fixture's recorder. It must be taken out of use at the
        // end of the row, before it is destroyed.
        saver::WaylandPlatform wayland(platform);
        saver::SetPlatformForTesting(&wayland);
        Start();
        // One tick before the pointer events and one after them, so that the run is judged once
        // the timer has seen the events.
        window().Timer1.Fire();
        r.act(window().Widget()->windowHandle(), OnlyCover().Widget()->windowHandle());
        window().Timer1.Fire();
        EXPECT_EQ(toolkit::App::Ended(), r.ends);
        // The windows are closed while the platform they were opened with still exists; the
        // recorder is put back after that.
        Finish();
        saver::SetPlatformForTesting(&platform);
    }
}

}  // namespace
}  // namespace pendara::testing
