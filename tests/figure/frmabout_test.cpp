// The about box: its count-up tick by tick, the stop with the title on the
// full bar, a second opening from the main window, and the ways to close it.
#include <QImage>
#include <QWidget>
#include <cmath>
#include <map>
#include <string>

#include "curve/model/numbers.h"
#include "figure_fixture.h"

namespace pendara::figure::testing {
namespace {

// Steps the about box through its count-up by firing Timer1 by hand, so the tick count alone
// decides how far it has come; 147 ticks reach the end. Openings that are modal run their checks
// inside a modal driver, which has to be set before the box opens and has to close it again. The
// picture test shows the box modeless instead and reads its pixels. Each test works on the one
// form that TheAbout() returns, so a second opening also shows whether the starting state comes
// back.
class AboutTest : public FigureTest {
protected:
    static frmAbout& about() { return TheAbout(); }
};

// What the label shows after tick k: a sum of 32-bit hundredths lies just
// below the hundredth on most ticks.
const std::map<int, std::string> kLabelAtTick = {
    {1, "0"},     {2, "0.01"},  {4, "0.03"},  {5, "0.05"},   {7, "0.07"},   {8, "0.07"},
    {13, "0.12"}, {14, "0.14"}, {31, "0.31"}, {32, "0.31"}, {146, "1.45"}, {147, "1.46"},
};

// Drives one opening to its end and checks every step on the way.
void RunTheAnimation() {
    frmAbout& a = TheAbout();
    EXPECT_EQ(a.Caption(), "ﾊﾞｰｼﾞｮﾝ情報");
    EXPECT_EQ(a.lblVersion.Caption(), "ﾊﾞｰｼﾞｮﾝ");
    EXPECT_EQ(a.lblTitle.Caption(), kApplicationTitle);
    EXPECT_FALSE(a.lblTitle.Visible());
    EXPECT_EQ(a.Shape2.Width(), 15);
    EXPECT_EQ(a.ProgressValue(), 0);
    for (int tick = 1; tick <= 147; ++tick) {
        // A failed ASSERT leaves only this function; the driver that called it still goes on to
        // press OK.
        ASSERT_TRUE(a.Timer1.Enabled()) << "still counting before tick " << tick;
        a.Timer1.Fire();
        if (auto it = kLabelAtTick.find(tick); it != kLabelAtTick.end()) {
            EXPECT_EQ(a.lblVersion.Caption(), "ﾊﾞｰｼﾞｮﾝ " + it->second) << "tick " << tick;
        }
        // Up to tick 31 the label can run a hundredth ahead of this formula: tick 31 shows 0.31,
        // not 0.30. From tick 32 it holds on each tick, (32 - 1) / 100 = 0.31, up to 1.46 on tick
        // 147.
        if (tick >= 32) {
            EXPECT_EQ(a.lblVersion.Caption(), "ﾊﾞｰｼﾞｮﾝ " + model::Text32(model::ToSingle((tick - 1) / 100.0))) << "tick " << tick;
        }
        // The width follows the unrounded progress, not the label's text; a progress of 1.46 gives
        // 4035.
        EXPECT_EQ(a.Shape2.Width(), std::lround(4035 / 1.46 * a.ProgressValue())) << "tick " << tick;
        EXPECT_EQ(a.lblTitle.Visible(), tick == 147) << "tick " << tick;
    }
    EXPECT_FALSE(a.Timer1.Enabled()) << "the animation ends on tick 147";
    EXPECT_GT(a.Shape2.Width(), a.Shape1.Width()) << "the bar ends a little wider than its frame";
    // A tick after the stop must leave the label as it was.
    a.Timer1.Fire();
    EXPECT_EQ(a.lblVersion.Caption(), "ﾊﾞｰｼﾞｮﾝ 1.46");
}

TEST_F(AboutTest, CountsUpToTheVersionAndShowsTheTitleEachOpening) {
    TheForm1().Show();
    int openings = 0;
    toolkit::App::SetModalDriver([&](toolkit::Form& shown) {
        ASSERT_EQ(&shown, &TheAbout());
        ++openings;
        SCOPED_TRACE("opening " + std::to_string(openings));
        RunTheAnimation();
        TheAbout().cmdOK.Press();
    });
    TheForm1().Command3.Press();
    TheForm1().Command3.Press();
    // The checks above run only if the driver is called, so the count proves that both presses
    // opened the box.
    EXPECT_EQ(openings, 2);
    EXPECT_FALSE(TheAbout().IsLoaded());
}

TEST_F(AboutTest, TitleLiesOverTheFullBarInWhite) {
    about().Load();
    about().Show();
    for (int tick = 0; tick < 147; ++tick) about().Timer1.Fire();
    const QImage shot = about().Widget()->grab().toImage();
    // Image dots per widget pixel, above 1 on a scaled screen.
    const double k = shot.width() / static_cast<double>(about().Widget()->width());
    // The title's row across the bar: white text dots on the black bar.
    int white = 0, black = 0;
    // Twips to image dots at 15 twips a pixel: with k = 1 the rows run from 20 up to, but not
    // including, 47.
    const int y0 = static_cast<int>(std::lround(300 / 15.0 * k)), y1 = static_cast<int>(std::lround(700 / 15.0 * k));
    const int x0 = static_cast<int>(std::lround(1080 / 15.0 * k)), x1 = static_cast<int>(std::lround(5000 / 15.0 * k));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Smoothed edge dots between the two limits count as neither.
            if (c.lightness() > 200) ++white;
            if (c.lightness() < 50) ++black;
        }
    EXPECT_GT(white, 50) << "the title is drawn over the bar";
    EXPECT_GT(black, white) << "on the black bar";
}

TEST_F(AboutTest, OkEnterEscAndTheCloseBoxCloseItAtAnyMoment) {
    struct Row {
        const char* name;
        int ticks;
        void (*close)(frmAbout&);
    };
    const Row rows[] = {
        {"ok-at-once", 0, [](frmAbout& a) { a.cmdOK.Press(); }},
        {"enter-while-counting", 20, [](frmAbout& a) { a.PressEnter(); }},
        {"esc-while-counting", 60, [](frmAbout& a) { a.PressEsc(); }},
        {"esc-when-done", 147, [](frmAbout& a) { a.PressEsc(); }},
        {"close-box", 100, [](frmAbout& a) { a.Widget()->close(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool closed = false;
        // The lambda holds this row's locals by reference, so each row sets its own driver.
        toolkit::App::SetModalDriver([&](toolkit::Form&) {
            for (int i = 0; i < row.ticks; ++i) about().Timer1.Fire();
            row.close(about());
            // Read before ShowModal returns; closed also stays false if the driver never runs.
            closed = !about().IsLoaded();
        });
        about().Load();
        about().ShowModal();
        EXPECT_TRUE(closed);
    }
}

}  // namespace
}  // namespace pendara::figure::testing
