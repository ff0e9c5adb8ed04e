// The saver window ticked by hand under the offscreen platform, with the
// system services faked: the figure cycle, the colour wheel, the bounces,
// the ways it closes, a second preview, and settings that would overflow.
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <functional>
#include <limits>

#include "curve/toolkit/app.h"
#include "curve/model/lissajous.h"
#include "curve/drawing/twips.h"
#include "saver/form1.h"
#include "saver_fixture.h"

namespace pendara::testing {
namespace {

// Drives a saver window through load, hand-fired timer ticks and close, and checks its fields, its
// picture's pixels and the recorded platform calls after each step. The tests write the shared
// settings record first, because the load and the ticks read it, and the ticks write the angle,
// last point and speeds back into it. Most tests run a table of rows through the one window of the
// fixture, closing it with a key press and opening it again. The window's own fields, such as the
// picture's place and the hue counter, outlive a close, so a row that depends on them sets them
// itself. No real time passes: a tick happens only where a test fires it.
constexpr drawing::Color kWhite = drawing::RGB(255, 255, 255);
constexpr drawing::Color kBlue = drawing::RGB(0, 0, 255);
// The product is 16581375. Random numbers below 1 multiplied by it and rounded down give colours
// from 0 to 16581374, so white (16777215) is never a restart colour.
constexpr double kColourRange = 255.0 * 255.0 * 255.0;

// Drops the alpha byte, since the pixels this is compared with are masked to their low 24 bits in
// the same way.
QRgb ToRgb(drawing::Color c) { return qRgb(drawing::RedOf(c), drawing::GreenOf(c), drawing::BlueOf(c)) & 0xFFFFFFu; }

class SaverWindowTest : public SaverTest {
public:
    // Closes the fixture's own window, which the base class does not know: that one closes only
    // the global window. This has to come before the base TearDown, which takes the fake platform
    // away while the close handler still needs it.
    void TearDown() override {
        saver::TheSettings().preview = -1;
        toolkit::App::Dispatch([this] {
            if (window.IsLoaded()) window.Unload();
        });
        SaverTest::TearDown();
    }

    // The settings a preview would leave, then the window loaded and shown.
    void Open(float m, float n, float step, double ys = 0, std::int16_t xs = 0, std::int16_t hs = 0) {
        Prepare(m, n, step, ys, xs, hs);
        Show();
    }
    // Writes the settings without loading the window, so that a test can change single values
    // before the load reads them. Place, hue and other fields of the window itself are left as the
    // last run left them.
    void Prepare(float m, float n, float step, double ys = 0, std::int16_t xs = 0, std::int16_t hs = 0) {
        saver::SaverSettings& s = saver::TheSettings();
        s.M = m;
        s.N = n;
        s.S = step;
        s.Ys = ys;
        s.Xs = xs;
        s.Hs = hs;
        s.theta = 0;
        s.preview = -1;
    }
    void Show() {
        window.Load();
        window.Show();
    }
    // Each Fire runs one timer step before it returns, so the results can be checked on the next
    // line without running an event loop.
    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) window.Timer1.Fire();
    }

    // The picture's pixel under the point (x, y) of its user scale.
    QPoint PixelOf(float x, float y) const {
        // The user scale is first turned into twips inside the picture, then into pixels, rounding
        // to the nearest one. The picture must be loaded, as its scale and size go into the
        // result.
        const double tpp = drawing::TwipsPerPixel();
        return QPoint(static_cast<int>(std::lround(window.Picture1.UserToTwipsX(x) / tpp)),
                      static_cast<int>(std::lround(window.Picture1.UserToTwipsY(y) / tpp)));
    }
    QRgb PictureAt(QPoint p) const { return window.Picture1.Image().pixel(p) & 0xFFFFFFu; }
    // Both sides are masked to 24 bits, so a colour from qRgb, which carries a full alpha byte,
    // still equals a pixel of the image.
    int PixelsNot(QRgb colour) const {
        const QImage img = window.Picture1.Image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFFu) != (colour & 0xFFFFFFu)) ++n;
        return n;
    }
    int PixelsOf(QRgb colour) const {
        const QImage img = window.Picture1.Image();
        return img.width() * img.height() - PixelsNot(colour);
    }

    // Kept apart from the global saver window. It is one object for a whole test, so loading it
    // again is a second preview on the same state, not a new window.
    saver::Form1 window;
};

TEST_F(SaverWindowTest, LoadCoversTheScreenAndCloseGivesBackCursorStackingAndInputMethod) {
    Open(2, 3, 0.5f);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window.Widget()->geometry(), screen);
    EXPECT_EQ(window.Left(), 0);
    EXPECT_EQ(window.Top(), 0);
    EXPECT_DOUBLE_EQ(window.Width(), drawing::PixelsToTwips(screen.width()));
    EXPECT_DOUBLE_EQ(window.Height(), drawing::PixelsToTwips(screen.height()));
    EXPECT_TRUE(window.Widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window.Design().showInTaskbar);
    EXPECT_EQ(window.Caption(), "Form1");
    EXPECT_EQ(window.Picture1.Left(), 960);
    EXPECT_EQ(window.Picture1.Top(), 360);
    EXPECT_EQ(window.Picture1.Width(), 6180);
    EXPECT_EQ(window.Picture1.Height(), 6180);
    EXPECT_FALSE(window.Picture1.Widget()->isEnabled()) << "the picture leaves keys and mouse to the window";
    EXPECT_EQ(window.Timer1.Interval(), 20);
    EXPECT_TRUE(window.Timer1.Enabled());
    // The whole list is compared, so the order of the three calls counts as well as their
    // arguments.
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"ShowCursor(FALSE)", "SetWindowPos(TOPMOST, 0, 0, 0, 0, 83)",
                                                        "ImmAssociateContext(0)"}));
    EXPECT_LT(platform.displayCount, 0);
    EXPECT_TRUE(platform.onTop);
    EXPECT_EQ(platform.attached, 0) << "input method off";

    // Forgets the calls of the load, leaving only those of the close to compare.
    platform.calls.clear();
    window.SendKeyPress('a');
    // The context given back is the one the fake returned when the load attached 0, so the window
    // must have kept that return value.
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"ShowCursor(TRUE)", "SetWindowPos(NOTOPMOST, 0, 0, 0, 0, 83)",
                                                        "ImmAssociateContext(1)"}));
    // The fake counts like the system's display counter: one hide takes it from 0 to -1, and
    // exactly one show must bring it back to 0.
    EXPECT_EQ(platform.displayCount, 0);
    EXPECT_FALSE(platform.onTop);
    EXPECT_EQ(platform.attached, saver::kWindowInputContext) << "the window's own context is back";
}

TEST_F(SaverWindowTest, SystemServicesHideTheCursorKeepTheWindowOnTopAndSwitchTheInputMethodOff) {
    // Without a fake the real services answer. This must come before Open, because the load
    // already calls them.
    saver::SetPlatformForTesting(nullptr);
    Open(2, 3, 0.5f);
    // A QPointer turns null when its widget is deleted. The widget outlives the unload until the
    // event loop runs, and the check below guards the reads that follow.
    QPointer<QWidget> w = window.Widget();
    EXPECT_EQ(w->cursor().shape(), Qt::BlankCursor);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w->testAttribute(Qt::WA_InputMethodEnabled));
    saver::POINT p;
    EXPECT_TRUE(saver::GetCursorPos(p));
    EXPECT_EQ(QPoint(p.x, p.y), QCursor::pos());

    window.SendKeyPress(' ');
    ASSERT_FALSE(window.IsLoaded());
    ASSERT_TRUE(w) << "deleted later, by the event loop";
    EXPECT_NE(w->cursor().shape(), Qt::BlankCursor);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(SaverWindowTest, FigureIsTracedInWhiteWipedInBlackAndRestartedInARandomColour) {
    Open(2, 3, 0.5f);
    // Taken after Open, since the pixel depends on the loaded picture's scale. The figure has
    // radius 1980 and starts at angle 0, its rightmost point.
    const QPoint start = PixelOf(1980, 0);
    EXPECT_EQ(PictureAt(start), ToRgb(kBlue)) << "the resize sets the start point";
    EXPECT_EQ(PixelsNot(qRgb(0, 0, 0)), 1);
    EXPECT_EQ(window.periodFactor, 1.0f);

    Tick();
    // Multiples of 0.5 are exact in a float, so the angles here can be compared for equality even
    // after 1440 additions.
    EXPECT_EQ(saver::TheSettings().theta, 0.5f);
    EXPECT_EQ(PictureAt(start), ToRgb(kWhite)) << "the first segment starts at the start point";
    const model::PlotPoint p = model::FigurePoint(0.5f, 2, 3, 0, 0, 1980, 1);
    EXPECT_EQ(saver::TheSettings().lastX, p.x);
    EXPECT_EQ(saver::TheSettings().lastY, p.y);

    // With the tick above this makes 719 ticks, and 719 x 0.5 = 359.5, the last angle still drawn
    // in white.
    Tick(718);
    EXPECT_EQ(saver::TheSettings().theta, 359.5f);
    EXPECT_EQ(static_cast<drawing::Color>(window.figureColor), kWhite);
    EXPECT_GT(PixelsOf(qRgb(255, 255, 255)), 1000) << "the whole figure in white";

    Tick();
    EXPECT_EQ(saver::TheSettings().theta, 360.0f);
    EXPECT_EQ(window.figureColor, 0) << "black from 360 on";

    // 1439 ticks in all, one short of 720 degrees. The second round retraces the same points in
    // black, which must leave no pixel of the first.
    Tick(719);
    EXPECT_EQ(saver::TheSettings().theta, 719.5f);
    EXPECT_EQ(window.figureColor, 0);
    EXPECT_EQ(PixelsNot(qRgb(0, 0, 0)), 0) << "the black trace covers the white one";

    Tick();
    // A new generator starts from the same state as the fake's, so its first number is the one the
    // window drew. This holds only if the window asked for no random number before this restart.
    const drawing::Color colour = static_cast<drawing::Color>(std::floor(kColourRange * saver::SaverRandom().Next()));
    EXPECT_EQ(saver::TheSettings().theta, 0.0f);
    EXPECT_EQ(static_cast<drawing::Color>(window.figureColor), colour);
    EXPECT_EQ(PictureAt(start), ToRgb(colour)) << "the new start point in the new colour";
    EXPECT_EQ(PixelsNot(qRgb(0, 0, 0)), 1) << "the picture was cleared";
}

TEST_F(SaverWindowTest, PeriodFactorDecidesWhenTheFigureIsWipedAndBegunAgain) {
    struct Row {
        const char* name;
        float m, n;
        float periodFactor;
        int blackAtTick, restartAtTick;  // -1: not within the ticks run
    };
    // The expected factors equal 1 divided by the greatest common divisor of m and n: for 4 and 6
    // that is 1/2. The wipe then starts at 360 x 0.5 = 180 degrees, tick 360 at half a degree
    // each, and the restart comes at twice that. As floats, 0.1 and 0.3 share only 2^-27, which
    // gives 2^27 = 134217728 and a wipe far beyond the ticks run.
    const Row rows[] = {
        {"2_3", 2, 3, 1, 720, 1440},
        {"4_6", 4, 6, 0.5f, 360, 720},
        {"3_3", 3, 3, 1.0f / 3, 240, 480},
        {"2.5_1", 2.5f, 1, 2, 1440, 2880},
        {"0.1_0.3_never_wiped", 0.1f, 0.3f, 134217728, -1, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Open(r.m, r.n, 0.5f);
        EXPECT_EQ(window.periodFactor, r.periodFactor);
        int black = -1, restart = -1;
        // 3000 ticks are enough for the slowest row that restarts, at tick 2880, and end the row
        // that never does.
        for (int tick = 1; tick <= 3000 && restart < 0; ++tick) {
            Tick();
            if (black < 0 && window.figureColor == 0) black = tick;
            // The first tick already moves the angle to 0.5, so 0 can only mean a restart.
            if (saver::TheSettings().theta == 0) restart = tick;
        }
        EXPECT_EQ(black, r.blackAtTick);
        EXPECT_EQ(restart, r.restartAtTick);
        window.SendKeyPress('q');
    }
}

TEST_F(SaverWindowTest, HueCounterGivesTheBackgroundAndWrapsAfter1549) {
    struct Row {
        float counter;
        int r, g, b;
        float after;  // with colour speed 2
    };
    // The expected colours change one channel at a time over stretches of 255 counts. 765 opens
    // the fourth, where green is 1019 - 765 = 254 under full blue; from 1530 on green rises again,
    // so 1549 gives 19. A counter above 1549 still shows its colour, then goes on from 0 plus the
    // speed: 1550 gives green 20 and leaves 2.
    const Row rows[] = {
        {0, 255, 0, 0, 2},         {254, 255, 254, 0, 256},  {255, 254, 255, 0, 257}, {509, 0, 255, 0, 511},
        {510, 0, 255, 0, 512},     {765, 0, 254, 255, 767},  {1020, 0, 0, 255, 1022}, {1275, 255, 0, 254, 1277},
        {1529, 255, 0, 0, 1531},   {1549, 255, 19, 0, 1551}, {1550, 255, 20, 0, 2},   {254.5f, 255, 254, 0, 256.5f},
        {-5, 1, 2, 3, -3},  // a negative counter matches no range: the colour stays
    };
    Open(2, 3, 0.5f, 0, 0, 2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.counter);
        window.hueCounter = row.counter;
        // A colour that none of the ranges produces here, so a tick that leaves the channels alone
        // can be told from one that sets them.
        window.R = 1, window.G = 2, window.B = 3;
        Tick();
        EXPECT_EQ(window.FormBackColor(), drawing::RGB(row.r, row.g, row.b));
        EXPECT_EQ(window.hueCounter, row.after);
    }
}

TEST_F(SaverWindowTest, BackgroundColoursRepeatWithThePeriodOfTheColourSpeed) {
    struct Row {
        std::int16_t speed;
        int period;
    };
    for (const Row& r : {Row{0, 1}, Row{1, 1550}, Row{2, 775}, Row{6, 259}}) {
        SCOPED_TRACE(r.speed);
        Open(2, 3, 0.5f, 0, 0, r.speed);
        // The counter survives the close, so without this each row would begin where the previous
        // speed stopped.
        window.hueCounter = 0;
        std::vector<drawing::Color> seen;
        for (int i = 0; i < 2 * r.period + 2; ++i) {
            Tick();
            seen.push_back(window.FormBackColor());
        }
        // The first tick is left out because counter 0 does not come back. At speed 2 the counter
        // runs 0, 2, ... 1548, 1550 and then 2: tick 775 shows 1550, with green 20, where tick 0
        // showed pure red. From tick 1 on the colours repeat every 775 ticks.
        for (int i = 1; i < r.period + 2; ++i) {
            ASSERT_EQ(seen[i], seen[i + r.period]) << "tick " << i;
        }
        if (r.speed == 0) {
            EXPECT_EQ(seen.back(), drawing::RGB(255, 0, 0)) << "colour speed 0 stays red";
        }
        window.SendKeyPress('q');
    }
}

TEST_F(SaverWindowTest, VerticalMovesRoundHalvesToEvenAndATextSpeedMovesAsItsNumber) {
    struct Row {
        const char* name;
        std::variant<std::string, double> ys;
        std::vector<int> tops;
    };
    // The new top is the old top plus the speed, rounded with halves going to the even number. At
    // 1.5 that is 1.5 to 2, 3.5 to 4, 5.5 to 6; at 2.5 it is 2.5 to 2, 4.5 to 4, 6.5 to 6; at 0.5
    // the square never leaves 0.
    const Row rows[] = {
        {"half_stays_at_0", 0.5, {0, 0, 0}},
        {"one_and_a_half", 1.5, {2, 4, 6}},
        {"text_12", std::string("12"), {12, 24, 36}},
        {"text_with_blanks", std::string(" 2.5 "), {2, 4, 6}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Open(2, 3, 0.5f);
        // Set after Open, whose parameter takes only a number, while the setting may also hold a
        // text.
        saver::TheSettings().Ys = r.ys;
        window.pictureTop = 0;
        for (int top : r.tops) {
            Tick();
            EXPECT_EQ(window.pictureTop, top);
            EXPECT_EQ(window.Picture1.Top(), top);
        }
        EXPECT_EQ(saver::TheSettings().Ys.index(), r.ys.index()) << "no bounce, so a text stays a text";
        window.SendKeyPress('q');
    }
}

TEST_F(SaverWindowTest, SquareBouncesOffTheWindowEdges) {
    Open(2, 3, 0.5f);
    // The top at which the 6180 twips of the square just touch the lower edge; a greater top
    // reaches past it.
    const int lowest = static_cast<int>(window.Height()) - 6180;
    const int rightmost = static_cast<int>(window.Width()) - 6180;
    struct Row {
        const char* name;
        int top, left;
        std::variant<std::string, double> ys;
        std::int16_t xs;
        double ysAfter;
        std::int16_t xsAfter;
    };
    // The edge itself still counts as inside: lowest - 12 plus 12 lands on it and keeps the speed,
    // while lowest - 10 plus 12 is 2 twips past it and turns the speed round.
    const Row rows[] = {
        {"text_12_at_the_bottom", lowest - 10, 0, std::string("12"), 0, -12, 0},
        {"at_the_top", 5, 0, -10.0, 0, 10, 0},
        {"bottom_edge_exactly_no_bounce", lowest - 12, 0, 12.0, 0, 12, 0},
        {"at_the_right", 0, rightmost - 10, 0.0, 45, 0, -45},
        {"at_the_left", 0, 10, 0.0, -45, 0, 45},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        window.pictureTop = static_cast<std::int16_t>(r.top);
        window.pictureLeft = static_cast<std::int16_t>(r.left);
        saver::TheSettings().Ys = r.ys;
        saver::TheSettings().Xs = r.xs;
        Tick();
        // A bounce stores the negated speed as a number, even where the setting held a text. The
        // row expecting 12 does not bounce.
        ASSERT_TRUE(std::holds_alternative<double>(saver::TheSettings().Ys) || r.ysAfter == 12);
        EXPECT_EQ(saver::YsValue(saver::TheSettings()), r.ysAfter);
        EXPECT_EQ(saver::TheSettings().Xs, r.xsAfter);
    }
    window.pictureTop = static_cast<std::int16_t>(lowest - 10);
    saver::TheSettings().Ys = std::string("12");
    // The first tick goes to lowest + 2 and negates the speed, the second takes 12 off again. The
    // square is thus not pulled back to the edge when it bounces, but overshoots by part of a
    // step.
    Tick(2);
    EXPECT_EQ(window.pictureTop, lowest - 10) << "back by the negated speed";
}

TEST_F(SaverWindowTest, ClosesOnACharacterKeyAButtonOrASidewaysMove) {
    struct Row {
        const char* name;
        std::function<void(SaverWindowTest&)> act;
        bool closes;
    };
    auto key = [](Qt::Key k) { return [k](SaverWindowTest& t) { QTest::keyClick(t.window.Widget(), k); }; };
    // The window learns of the cursor only by asking for its position in a tick, so the move needs
    // the tick to have any effect. The fake's cursor stays where it was moved, and the next row's
    // load starts from there.
    auto cursor = [](int dx, int dy) {
        return [dx, dy](SaverWindowTest& t) {
            t.platform.cursor.x += dx;
            t.platform.cursor.y += dy;
            t.Tick();
        };
    };
    const Row rows[] = {
        {"letter", key(Qt::Key_A), true},
        {"digit", key(Qt::Key_5), true},
        {"space", key(Qt::Key_Space), true},
        {"enter", key(Qt::Key_Return), true},
        {"esc", key(Qt::Key_Escape), true},
        {"backspace", key(Qt::Key_Backspace), true},
        {"shift", key(Qt::Key_Shift), false},
        {"control", key(Qt::Key_Control), false},
        {"alt", key(Qt::Key_Alt), false},
        {"arrow", key(Qt::Key_Left), false},
        {"function_key", key(Qt::Key_F1), false},
        {"left_button_over_the_picture",
         [](SaverWindowTest& t) {
             QTest::mouseClick(t.window.Widget(), Qt::LeftButton, {}, t.window.Picture1.Widget()->geometry().center());
         },
         true},
        {"right_button", [](SaverWindowTest& t) { t.window.SendMouseDown(2); }, true},
        {"middle_button", [](SaverWindowTest& t) { t.window.SendMouseDown(4); }, true},
        {"cursor_one_pixel_sideways", cursor(1, 0), true},
        {"cursor_up_and_down_only", cursor(0, 50), false},
        {"cursor_there_and_back_between_ticks",
         [](SaverWindowTest& t) {
             // Both moves fall between two ticks, so the next tick finds the cursor where it last
             // saw it.
             t.platform.cursor.x += 10;
             t.platform.cursor.x -= 10;
             t.Tick();
         },
         false},
        {"cursor_away_and_partly_back", cursor(10, 0), true},
        {"no_movement", [](SaverWindowTest& t) { t.Tick(5); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Open(2, 3, 0.5f);
        Tick();
        r.act(*this);
        EXPECT_EQ(window.IsLoaded(), !r.closes);
        EXPECT_FALSE(toolkit::App::Ended()) << "a preview never ends the program";
        // Rows that must not close the window leave it loaded; it is closed here so that the next
        // row loads it afresh.
        if (window.IsLoaded()) window.SendKeyPress('q');
    }
}

TEST_F(SaverWindowTest, SaverModeEndsTheProgramAndPreviewModeOnlyClosesTheWindow) {
    struct Row {
        const char* name;
        std::function<void(SaverWindowTest&)> close;
    };
    const Row closes[] = {
        {"key", [](SaverWindowTest& t) { t.window.SendKeyPress('x'); }},
        {"button", [](SaverWindowTest& t) { t.window.SendMouseDown(1); }},
        {"sideways_move",
         [](SaverWindowTest& t) {
             t.platform.cursor.x += 3;
             t.Tick();
         }},
    };
    for (const Row& c : closes) {
        // 0 runs as the saver, which ends the program when it closes; -1 runs as a preview.
        for (std::int16_t preview : {std::int16_t{0}, std::int16_t{-1}}) {
            SCOPED_TRACE(std::string(c.name) + (preview ? " preview" : " saver"));
            Open(2, 3, 0.5f);
            // Open has just set preview mode, so the mode under test has to be written after it
            // and before the close reads it.
            saver::TheSettings().preview = preview;
            platform.calls.clear();
            c.close(*this);
            EXPECT_FALSE(window.IsLoaded());
            EXPECT_EQ(toolkit::App::Ended(), preview == 0);
            EXPECT_EQ(platform.calls.size(), 3u) << "the close handler runs in both modes";
            EXPECT_EQ(platform.displayCount, 0);
            if (preview != 0) {
                // The sideways move closes the window from inside its own timer handler, which
                // still runs to its end and stores the new cursor position.
                EXPECT_EQ(window.rememberedCursor.x, platform.cursor.x) << "the tick goes on after a preview closes";
            }
            // Clears the ended state of the program, which would otherwise carry over into the
            // next round.
            Restart();
        }
    }
}

TEST_F(SaverWindowTest, SecondPreviewGoesOnWithThePicturesPlaceAndTheHue) {
    Open(2, 3, 0.5f, 30, 45, 2);
    Tick(40);
    const std::int16_t top = window.pictureTop, left = window.pictureLeft;
    const float hue = window.hueCounter;
    const drawing::Color background = window.FormBackColor();
    // 40 ticks of 30 twips down and 45 across from 0 give 1200 and 1800, short of any edge.
    EXPECT_EQ(top, 1200);
    EXPECT_EQ(left, 1800);
    window.SendKeyPress('q');

    // If the load kept the old position, the first tick of the second preview would see a sideways
    // move and close the window.
    platform.cursor.x += 100;  // moved while no preview ran
    // Show does not go through Prepare, so the angle of the first preview would otherwise still be
    // in the record.
    saver::TheSettings().theta = 0;
    Show();
    EXPECT_EQ(static_cast<drawing::Color>(window.figureColor), kWhite);
    EXPECT_EQ(window.pictureTop, top);
    EXPECT_EQ(window.Picture1.Left(), 960) << "the picture starts from its design place";
    Tick();
    EXPECT_TRUE(window.IsLoaded()) << "the load remembered the new cursor position";
    EXPECT_EQ(window.pictureTop, top + 30);
    EXPECT_EQ(window.pictureLeft, left + 45);
    // The first tick places the picture by the window's remembered top, so it jumps there from its
    // design place.
    EXPECT_EQ(window.Picture1.Top(), top + 30);
    EXPECT_EQ(window.hueCounter, hue + 2);
    EXPECT_NE(window.FormBackColor(), drawing::RGB(0, 0, 0));
    EXPECT_NE(background, drawing::RGB(0, 0, 0));
    EXPECT_EQ(saver::TheSettings().theta, 0.5f);
}

TEST_F(SaverWindowTest, ResizeClearsThePictureAndRestartsTheTraceAtTheStartPointKeepingTheAngle) {
    Open(2, 3, 0.5f);
    Tick(50);
    ASSERT_GT(PixelsOf(qRgb(255, 255, 255)), 10);
    window.Widget()->resize(700, 500);
    // 50 ticks of 0.5 degrees: the resize leaves the angle alone although the drawing begins again
    // at the start point.
    EXPECT_EQ(saver::TheSettings().theta, 25.0f);
    EXPECT_EQ(PixelsNot(qRgb(0, 0, 0)), 1);
    EXPECT_EQ(PictureAt(PixelOf(1980, 0)), ToRgb(kBlue));
    EXPECT_EQ(window.Picture1.CurrentX(), 1980);
    EXPECT_EQ(window.Picture1.CurrentY(), 0);
}

TEST_F(SaverWindowTest, WindowGrownSmallerKeepsTheSquareInsideAndBouncingThere) {
    // 800 x 600 pixels: 12000 x 9000 twips; the square takes 6180.
    struct Row {
        const char* name;
        std::int16_t left, top;
        std::int16_t leftAfter, topAfter;
    };
    // The largest places that keep the square inside are 12000 - 6180 = 5820 across and 9000 -
    // 6180 = 2820 down. A square at 8000 would reach 14180, so it is moved to 5820.
    const Row rows[] = {
        {"past_the_right_edge", 20000, 1000, 5820, 1000},
        {"past_the_bottom", 1000, 15000, 1000, 2820},
        {"past_both", 20000, 15000, 5820, 2820},
        {"partly_over_the_edge", 8000, 1000, 5820, 1000},
        {"inside", 3000, 1000, 3000, 1000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Open(2, 3, 0.5f, 30, 45);
        // First made large, 30000 x 22500 twips, so that every place in the table lies inside the
        // window until it shrinks.
        window.Widget()->resize(2000, 1500);
        window.pictureLeft = r.left;
        window.pictureTop = r.top;
        window.Widget()->resize(800, 600);
        EXPECT_EQ(window.pictureLeft, r.leftAfter);
        EXPECT_EQ(window.pictureTop, r.topAfter);
        // Only a place that had to be corrected moves the picture during the resize; otherwise the
        // picture waits for the next tick.
        if (r.leftAfter != r.left || r.topAfter != r.top) {
            EXPECT_EQ(window.Picture1.Left(), r.leftAfter) << "moved there at once";
            EXPECT_EQ(window.Picture1.Top(), r.topAfter);
        }
        // Bouncing inside from now on: after a turn the square comes in.
        Tick(4);
        // One step past the edge is allowed, 45 twips across and 30 down, because a bounce turns
        // the speed only after the move.
        EXPECT_LE(window.Picture1.Left() + window.Picture1.Width(), window.Width() + 45);
        EXPECT_LE(window.Picture1.Top() + window.Picture1.Height(), window.Height() + 30);
        Tick(4);
        EXPECT_LE(window.Picture1.Left() + window.Picture1.Width(), window.Width() + 45);
        window.SendKeyPress('q');
    }
}

TEST_F(SaverWindowTest, GeneratorStartsFromTheSameStateAndColoursStayBelow255Cubed) {
    // Two separate generators must agree number for number; other tests predict restart colours
    // from this.
    saver::SaverRandom a, b;
    float lowest = 1, highest = 0;
    for (int i = 0; i < 10000; ++i) {
        const float r = a.Next();
        ASSERT_EQ(r, b.Next());
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LT(highest, 1.0f);
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 0.99f);

    // The largest float below 1 is 1 - 2^-24. Multiplied by 16581375 it gives about 16581374.01,
    // which rounds down to the highest colour allowed.
    platform.fixedRandom = std::nextafter(1.0f, 0.0f);
    Open(4, 6, 0.5f);
    // With 4 and 6 the factor is 0.5, so the cycle ends after 360 degrees, which is 720 ticks.
    Tick(720);
    EXPECT_EQ(saver::TheSettings().theta, 0.0f);
    EXPECT_EQ(window.figureColor, 16581374);
}

TEST_F(SaverWindowTest, HostileSettingsNeitherCrashNorHang) {
    static constexpr float kFloatMax = std::numeric_limits<float>::max();
    struct Row {
        const char* name;
        std::function<void(saver::SaverSettings&, saver::Form1&)> set;
    };
    // Values at or past the limits of the types they pass through. -32768 has no positive
    // counterpart in 16 bits, 1e999 exceeds a double and 1e300 a float, and -3e9 lies below the
    // 32-bit integers. Two steps of 2e38 add up to more than the roughly 3.4e38 a float can hold.
    const Row rows[] = {
        {"ys_text_no_number", [](saver::SaverSettings& s, saver::Form1&) { s.Ys = std::string("abc"); }},
        {"ys_text_beyond_double", [](saver::SaverSettings& s, saver::Form1&) { s.Ys = std::string("1e999"); }},
        {"ys_huge", [](saver::SaverSettings& s, saver::Form1&) { s.Ys = 1e300; }},
        {"xs_lowest", [](saver::SaverSettings& s, saver::Form1&) { s.Xs = -32768; }},
        {"xs_highest", [](saver::SaverSettings& s, saver::Form1&) { s.Xs = 32767; }},
        {"picture_at_the_limits",
         [](saver::SaverSettings& s, saver::Form1& w) {
             w.pictureTop = 32767, w.pictureLeft = -32768;
             s.Ys = 30.0, s.Xs = -45;
         }},
        {"m_n_zero", [](saver::SaverSettings& s, saver::Form1&) { s.M = 0.0f, s.N = 0; }},
        {"m_n_float_max", [](saver::SaverSettings& s, saver::Form1&) { s.M = kFloatMax, s.N = kFloatMax; }},
        {"m_beyond_float", [](saver::SaverSettings& s, saver::Form1&) { s.M = 1e300; }},
        {"m_tiny_n_huge", [](saver::SaverSettings& s, saver::Form1&) { s.M = 1e-30f, s.N = 1e30f; }},
        {"negative", [](saver::SaverSettings& s, saver::Form1&) { s.M = -2.0f, s.N = -3, s.Ys = -30.0, s.Xs = -45; }},
        {"step_huge", [](saver::SaverSettings& s, saver::Form1&) { s.S = 3e38f; }},
        {"step_overflowing_the_angle", [](saver::SaverSettings& s, saver::Form1&) { s.M = 1e-36f, s.N = 1e-36f, s.S = 2e38f; }},
        {"step_negative", [](saver::SaverSettings& s, saver::Form1&) { s.S = -0.5f; }},
        {"step_zero", [](saver::SaverSettings& s, saver::Form1&) { s.S = 0; }},
        {"colour_speed_lowest", [](saver::SaverSettings& s, saver::Form1&) { s.Hs = -32768; }},
        {"colour_speed_highest", [](saver::SaverSettings& s, saver::Form1&) { s.Hs = 32767; }},
        {"hue_below_32_bits", [](saver::SaverSettings& s, saver::Form1& w) { w.hueCounter = -3e9f, s.Hs = -1; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Ordinary settings first, so that each row differs from them only in what it sets. Both
        // must come before Show, as the load works out the period factor from them.
        Prepare(2, 3, 0.5f, 30, 45, 2);
        r.set(saver::TheSettings(), window);
        Show();
        EXPECT_GT(window.periodFactor, 0);
        EXPECT_TRUE(std::isfinite(window.periodFactor));
        // Enough for two whole cycles of 1440 ticks where the factor is 1, so that wipe and
        // restart run too.
        for (int i = 0; i < 3000; ++i) {
            // The handler itself: an error must reach the test, not the toolkit's log.
            ASSERT_NO_THROW(window.Timer1.Tick());
            ASSERT_TRUE(std::isfinite(saver::TheSettings().lastX) && std::isfinite(saver::TheSettings().lastY));
            // The figure is white in the first cycle, then 0 while it is wiped or a random colour
            // below 255 cubed.
            ASSERT_TRUE(static_cast<drawing::Color>(window.figureColor) == kWhite ||
                        (window.figureColor >= 0 && window.figureColor <= 16581374));
        }
        EXPECT_TRUE(window.IsLoaded());
        window.SendKeyPress('q');
        Restart();
    }
}

TEST_F(SaverWindowTest, NoNumberSpeedStopsTheVerticalMoveAndTheSaverRunsOn) {
    Open(2, 3, 0.5f, 0, 45);
    saver::TheSettings().Ys = std::string("abc");
    // A place away from 0, so that a move or a reset to 0 would both show.
    window.pictureTop = 100;
    Tick(10);
    EXPECT_EQ(window.pictureTop, 100);
    EXPECT_EQ(window.pictureLeft, 450) << "the horizontal move goes on";
    EXPECT_EQ(saver::TheSettings().theta, 5.0f);
}

TEST_F(SaverWindowTest, PositionsBeyond16BitsBounceAtTheirLimit) {
    Open(2, 3, 0.5f);
    // A screen wider and higher than 32767 + 6180 twips.
    window.Widget()->resize(3000, 3000);
    // Makes sure the 16-bit limit is reached before the right edge: 3000 pixels are 45000 twips,
    // and the square would meet that edge only at 38820.
    ASSERT_GT(window.Width(), 32767 + 6180);
    struct Row {
        const char* name;
        std::int16_t start;
        std::int16_t speed;
        std::int16_t at;
        std::int16_t speedAfter;
    };
    // A move past the range stops at its limit and turns: 32000 + 1000 = 33000 becomes 32767.
    // Negating -32768 would give 32768, which does not fit, so the speed becomes 32767.
    for (const Row& r : {Row{"right", 32000, 1000, 32767, -1000}, Row{"lowest_speed", 0, -32768, -32768, 32767},
                         Row{"left", -32000, -1000, -32768, 1000}}) {
        SCOPED_TRACE(r.name);
        window.pictureLeft = r.start;
        saver::TheSettings().Xs = r.speed;
        Tick();
        EXPECT_EQ(window.pictureLeft, r.at);
        EXPECT_EQ(saver::TheSettings().Xs, r.speedAfter);
    }
    // The same limit on the vertical path, where the speed is a double but the place is still held
    // in 16 bits.
    window.pictureTop = 32000;
    saver::TheSettings().Ys = 1000.0;
    Tick();
    EXPECT_EQ(window.pictureTop, 32767);
    EXPECT_EQ(saver::YsValue(saver::TheSettings()), -1000);
}

}  // namespace
}  // namespace pendara::testing
