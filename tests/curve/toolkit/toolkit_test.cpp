// The window toolkit driven as the windows use it: handlers, modality, the
// end of the program, control arrays and the drawing surface, all without a
// real display and without waiting.
#include <QScreen>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QLabel>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <stdexcept>

#include "curve/toolkit/app.h"
#include "curve/toolkit/control_line.h"
#include "curve/toolkit/controls.h"
#include "curve/toolkit/form.h"
#include "curve/toolkit/icon.h"
#include "curve/drawing/twips.h"

using namespace pendara;
using namespace pendara::toolkit;

namespace {

FormDesign TestDesign() {
    FormDesign d;
    d.caption = "Test";
    d.clientWidth = 4500;
    d.clientHeight = 3000;
    d.autoRedraw = true;
    return d;
}

class TestForm : public toolkit::Form {
public:
    explicit TestForm(FormDesign design = TestDesign())
        : Form(std::move(design)) {
        OK.Click = [this] { log += "ok;"; };
        Esc.Click = [this] { log += "esc;"; };
        Combo1.Click = [this] { log += "combo" + std::to_string(Combo1.ListIndex()) + ";"; };
        for (int i = 1; i <= 3; ++i) Option1.Add(*this, "o" + std::to_string(i), Geometry{0, 0, 300, 300}, &Frame1, i == 1);
        Option1.ForEach([this](int i, OptionButton& b) { b.Click = [this, i] { log += "opt" + std::to_string(i) + ";"; }; });
        Timer1.Tick = [this] { ++ticks; };
        Text1.GotFocus = [this] { log += "focus;"; };
        SetDefaultButton(&OK);
        SetCancelButton(&Esc);
        SetTabOrder({&Text1, &OK, &Esc});
    }
    TextBox Text1{*this, "5", Geometry{150, 150, 1500, 285}};
    CommandButton OK{*this, "OK", Geometry{150, 600, 900, 375}};
    CommandButton Esc{*this, "Cancel", Geometry{1200, 600, 900, 375}};
    ComboBox Combo1{*this, Geometry{150, 1050, 900, 300}};
    Frame Frame1{*this, "frame", Geometry{1500, 1050, 1500, 900}};
    ControlArray<OptionButton> Option1{1};
    Label Label1{*this, "a\n\rb", Geometry{3000, 150, 1200, 600}};
    Timer Timer1{*this, 3};
    LineControl Line1{*this, 1500, 1500, 0, 1500, drawing::RGB(128, 0, 128)};
    std::string log;
    int ticks = 0;
    int loads = 0, unloads = 0;

protected:
    void Form_Load() override {
        ++loads;
        Combo1.AddItem("a");
        Combo1.AddItem("b");
    }
    void Form_Unload() override { ++unloads; }
};

class ToolkitTest : public ::testing::Test {
protected:
    void TearDown() override { App::ResetForTesting(); }
};

TEST_F(ToolkitTest, LoadCreatesDesignValuesAndRunsTheLoadHandler) {
    TestForm f;
    f.Load();
    EXPECT_EQ(f.loads, 1);
    EXPECT_EQ(f.Text1.Text(), "5");
    EXPECT_EQ(f.Combo1.ListIndex(), -1);
    EXPECT_TRUE(f.Option1(1).Value());
    EXPECT_EQ(f.Widget()->size(), QSize(drawing::TwipsToPixels(4500), drawing::TwipsToPixels(3000)));
    f.Text1.SetText("abc");
    f.Unload();
    EXPECT_EQ(f.unloads, 1);
    f.Load();
    EXPECT_EQ(f.Text1.Text(), "5") << "a new load starts from the design values";
    EXPECT_EQ(f.Combo1.ListCount(), 2);
}

// A window opened at its design place shows there while any of it lies on
// a screen; a design place off every screen (a screen smaller than the
// design's) opens it at the primary screen's corner.
TEST_F(ToolkitTest, AWindowAtItsDesignPlaceOpensWhereItCanBeSeen) {
    struct Row {
        const char* name;
        int left, top;  // twips
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const double tpp = drawing::TwipsPerPixel();
    for (const Row& row : {Row{"on the screen", 1500, 750}, Row{"partly off it", (screen.width() - 20) * 15, 750},
                           Row{"right of it", (screen.right() + 40) * 15, 750},
                           Row{"below it", 1500, (screen.bottom() + 40) * 15}}) {
        FormDesign design = TestDesign();
        design.startPosition = StartPosition::Manual;
        design.left = row.left;
        design.top = row.top;
        TestForm f(design);
        f.Show();
        const QRect shown = f.Widget()->geometry();
        const QPoint place(static_cast<int>(std::lround(row.left / tpp)), static_cast<int>(std::lround(row.top / tpp)));
        if (QRect(place, shown.size()).intersects(screen))
            EXPECT_EQ(shown.topLeft(), place) << row.name;
        else
            EXPECT_EQ(f.Widget()->frameGeometry().topLeft(), screen.topLeft()) << row.name;
        EXPECT_TRUE(shown.intersects(screen)) << row.name;
        f.Unload();
    }
}

// The icon comes after the window is shown, so that a program's own icon
// set meanwhile must stay.
TEST_F(ToolkitTest, AShownWindowTakesTheProgramsIconUnlessItHasOneOfItsOwn) {
    QPixmap own(24, 24);
    own.fill(Qt::red);
    struct Row {
        const char* name;
        bool designIcon;
        bool ownIconAfterShow;
        QList<QSize> sizes;
    };
    const QList<QSize> programSizes = {QSize(16, 16),   QSize(32, 32),   QSize(48, 48),
                                       QSize(64, 64),   QSize(128, 128), QSize(256, 256)};
    for (const Row& row : {Row{"with the design's icon", true, false, programSizes},
                           Row{"without one", false, false, {}},
                           Row{"given one of its own once shown", true, true, {QSize(24, 24)}}}) {
        FormDesign design = TestDesign();
        design.icon = row.designIcon;
        TestForm f(design);
        f.Show();
        if (row.ownIconAfterShow) f.Widget()->setWindowIcon(QIcon(own));
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(f.Widget()->windowIcon().availableSizes(), row.sizes) << row.name;
        f.Unload();
    }
}

TEST_F(ToolkitTest, CodeSelectionsRaiseClickLikeTheUser) {
    TestForm f;
    f.Load();
    f.Combo1.SetText("b");
    f.Combo1.SetText("no such entry");
    f.Combo1.Pick(0);
    f.Option1(3).SetValue(true);
    EXPECT_EQ(f.log, "combo1;combo0;opt3;");
    EXPECT_FALSE(f.Option1(1).Value());
    EXPECT_TRUE(f.Option1(3).Value());
    f.Option1(2).Press();
    EXPECT_FALSE(f.Option1(3).Value());
    EXPECT_TRUE(f.Option1(2).Value());
}

TEST_F(ToolkitTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
    TestForm f;
    f.Show();
    f.Text1.SetFocus();
    f.PressEnter();
    f.PressEsc();
    EXPECT_NE(f.log.find("ok;esc;"), std::string::npos) << f.log;
}

TEST_F(ToolkitTest, TimerTicksOnlyWhileEnabled) {
    TestForm f;
    f.Timer1.Fire();
    EXPECT_EQ(f.ticks, 0) << "no tick before the window exists";
    f.Load();
    f.Timer1.Fire();
    f.Timer1.SetEnabled(false);
    f.Timer1.Fire();
    EXPECT_EQ(f.ticks, 1);
}

TEST_F(ToolkitTest, ModalShowingWaitsForTheDriverAndClosesTheWindow) {
    TestForm f;
    int driven = 0;
    App::SetModalDriver([&](Form& shown) {
        EXPECT_EQ(&shown, &f);
        EXPECT_TRUE(shown.IsVisible());
        ++driven;
    });
    f.ShowModal();
    EXPECT_EQ(driven, 1);
    EXPECT_FALSE(f.IsLoaded());
    EXPECT_EQ(f.unloads, 1);
}

// A window opened over another tells the window system its owner, which
// then keeps it above the owner; a window opened over none has no owner.
TEST_F(ToolkitTest, AWindowOpenedOverAnotherNamesItsOwner) {
    TestForm owner, owned;
    owner.Show();
    owned.Show();
    ASSERT_NE(owner.Widget()->windowHandle(), nullptr);
    ASSERT_NE(owned.Widget()->windowHandle(), nullptr);
    EXPECT_EQ(owner.Widget()->windowType(), Qt::Window);
    EXPECT_EQ(owner.Widget()->windowHandle()->transientParent(), nullptr);
    // The dialog type is the one whose owner X11 is told (WM_TRANSIENT_FOR).
    EXPECT_EQ(owned.Widget()->windowType(), Qt::Dialog);
    EXPECT_EQ(owned.Widget()->windowHandle()->transientParent(), owner.Widget()->windowHandle());
    EXPECT_FALSE(owned.Widget()->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(owned.Widget()->windowFlags() & Qt::WindowCloseButtonHint);
    owned.Unload();
    owner.Unload();
}

// A form whose unload handler writes its name into a log shared with others.
class NamedForm : public TestForm {
public:
    NamedForm(std::string name, std::string& order) : name_(std::move(name)), order_(order) {}

protected:
    void Form_Unload() override {
        TestForm::Form_Unload();
        order_ += name_ + ";";
    }

private:
    std::string name_;
    std::string& order_;
};

// An owned window goes with its owner, as if closed itself: the innermost
// first, each through its own unload handler, and every modal wait on them
// returns, so that the handlers that opened them go on.
TEST_F(ToolkitTest, OwnedWindowsCloseWithTheirOwnerAndTheirModalWaitsReturn) {
    std::string order;
    NamedForm owner("owner", order), owned("owned", order), inner("inner", order);
    owner.Show();
    bool innerReturned = false, timedOut = false;
    QTimer::singleShot(0, [&] {
        App::Dispatch([&] {
            QTimer::singleShot(0, [&] { App::Dispatch([&] { owner.Unload(); }); });
            inner.ShowModal();
            innerReturned = true;
        });
    });
    // Waits that never return end the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        App::Dispatch([] { App::End(); });
    });
    guard.start(10000);
    try {
        owned.ShowModal();
    } catch (const ProgramEnded&) {
    }
    ASSERT_FALSE(timedOut) << "a modal wait did not return";
    EXPECT_TRUE(innerReturned);
    EXPECT_EQ(order, "inner;owned;owner;");
    EXPECT_TRUE(App::ShownForms().empty());
    for (const Form* f : {&owner, &owned, &inner}) EXPECT_FALSE(f->IsLoaded());
}

// However its owner goes, an owned window's form lets go of it and is
// closed (its timers stopped, its drawing detached), and opens again over
// the owner's new window. Qt deleting the owner's window under its form
// takes the owned window along with no handler to run.
TEST_F(ToolkitTest, AnOwnedWindowGoesWithItsOwnersWindowAndOpensAgain) {
    struct Row {
        const char* name;
        void (*go)(Form& owner);
        int unloads;
    };
    const Row rows[] = {
        {"owner unloaded", [](Form& owner) { owner.Unload(); }, 1},
        {"owner's window deleted", [](Form& owner) { delete owner.Widget(); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestForm owner, owned;
        owner.Show();
        owned.Show();
        ASSERT_EQ(owned.Widget()->parentWidget(), owner.Widget());
        row.go(owner);
        EXPECT_FALSE(owner.IsLoaded());
        EXPECT_FALSE(owned.IsLoaded());
        EXPECT_EQ(owned.unloads, row.unloads);
        EXPECT_TRUE(App::ShownForms().empty());
        owned.Timer1.Fire();
        EXPECT_EQ(owned.ticks, 0);
        owned.Line1.SetX2(100);
        owned.Cls();
        EXPECT_TRUE(owned.Image().isNull());
        owned.Unload();
        EXPECT_EQ(owned.unloads, row.unloads) << "closed already";

        owner.Show();
        owned.Show();
        EXPECT_EQ(owned.Widget()->windowHandle()->transientParent(), owner.Widget()->windowHandle());
        owned.Timer1.Fire();
        EXPECT_EQ(owned.ticks, 1);
        owner.Unload();
        EXPECT_FALSE(owned.IsLoaded());
    }
}

TEST_F(ToolkitTest, EndStopsTheHandlerAndClosesWindowsWithoutEvents) {
    TestForm f;
    f.Show();
    bool after = false;
    f.OK.Click = [&] {
        App::End();
        after = true;
    };
    f.OK.Press();
    EXPECT_FALSE(after);
    EXPECT_TRUE(App::Ended());
    EXPECT_FALSE(f.IsLoaded());
    EXPECT_EQ(f.unloads, 0) << "no close event at the end of the program";
    f.Timer1.Fire();
    EXPECT_EQ(f.ticks, 0);
}

TEST_F(ToolkitTest, AFailedHandlerThatLeavesNothingOpenFailsTheRun) {
    App::Dispatch([] {});
    EXPECT_EQ(App::Run(), 0) << "nothing opened, nothing failed";
    App::Dispatch([] { throw std::runtime_error("out of memory"); });
    EXPECT_EQ(App::Run(), 1) << "an error must not end the program with status 0";
}

TEST_F(ToolkitTest, LabelShowsLineFeedCarriageReturnAsOneBreak) {
    struct Row { const char* caption; const char* shown; };
    for (const Row& r : {Row{"a\n\rb", "a\nb"}, Row{"a\r\nb", "a\nb"}, Row{"a\nb", "a\nb"}, Row{"a\n\n\rb", "a\n\nb"}})
        EXPECT_EQ(Label::DisplayText(r.caption), r.shown) << r.caption;
    TestForm f;
    f.Load();
    EXPECT_EQ(static_cast<QLabel*>(f.Label1.Widget())->text(), QString("a\nb"));
}

TEST(LabelNameTest, ALabelNamesTheControlBesideItWithoutItsLayoutsBlanksAndColon) {
    struct Row {
        const char* caption;
        const char* name;
    };
    for (const Row& r : {Row{"m=", "m="}, Row{"プリンタの画質 ：", "プリンタの画質"}, Row{"精度", "精度"},
                         Row{" Speed: ", "Speed"}, Row{"幅　：　", "幅"}, Row{"：", ""}})
        EXPECT_EQ(Label::NameText(r.caption), r.name) << r.caption;
}

// At 16 pixels the icon still reads as a blue figure over red axes on grey:
// the figure takes a fraction of the square, not most of it.
TEST(IconTest, SixteenPixelsShowTheFigureOverTheAxesOnGrey) {
    const QImage icon = ProgramIconImage(16);
    int blue = 0, grey = 0;
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 15; ++x) {
            const QColor c = icon.pixelColor(x, y);
            blue += c == QColor(0, 0, 255);
            grey += c == QColor(192, 192, 192);
        }
    EXPECT_GE(blue, 20) << "a figure";
    EXPECT_LE(blue, 14 * 14 / 3) << "the figure leaves the square readable";
    EXPECT_GE(grey, 14 * 14 / 2) << "the grey square shows";
    EXPECT_EQ(icon.pixelColor(3, 8), QColor(255, 0, 0)) << "the horizontal axis";
    EXPECT_EQ(icon.pixelColor(8, 13), QColor(255, 0, 0)) << "the vertical axis";
}

TEST_F(ToolkitTest, LineEndsInUserUnitsKeepUnwrittenEndsInTwips) {
    TestForm f;
    f.Load();
    f.Scale(-1000, 1000, 1000, -1000);  // the client area, y growing upward
    EXPECT_FLOAT_EQ(f.Line1.X2(), -1000) << "design x 0 twips is the left edge";
    f.Line1.SetX1(0);
    f.Line1.SetY1(0);
    EXPECT_FLOAT_EQ(f.Line1.X1(), 0);
    EXPECT_NEAR(f.Line1.X1Twips(), 2250, 1e-9);
    EXPECT_NEAR(f.Line1.Y1Twips(), 1500, 1e-9);
    EXPECT_DOUBLE_EQ(f.Line1.X2Twips(), 0) << "an end never written stays where it was designed";
}

TEST_F(ToolkitTest, SurfaceDrawsInUserUnitsIntoTheBackingImage) {
    TestForm f;
    f.Load();
    // 300 x 200 pixels at 15 twips a pixel; one unit a pixel, y growing upward.
    // On a scaled screen (QT_SCALE_FACTOR=2) the image holds k device dots
    // a pixel and every line stays one dot wide.
    const int k = static_cast<int>(f.Widget()->devicePixelRatioF());
    f.Scale(0, 200, 300, 0);
    f.Line(0, 100, 299, 100, drawing::RGB(255, 0, 0));
    f.PSet(10, 10, drawing::RGB(0, 0, 255));
    f.Circle(150, 100, 50, drawing::RGB(0, 128, 0));
    const QImage img = f.Image();
    ASSERT_EQ(img.size(), QSize(300 * k, 200 * k));
    auto at = [&](int x, int y) { return img.pixelColor(x * k, y * k); };
    EXPECT_EQ(at(0, 100), QColor(255, 0, 0));
    EXPECT_EQ(at(298, 100), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(150 * k, 100 * k - 1), QColor(240, 240, 240)) << "one dot wide";
    EXPECT_EQ(img.pixelColor(150 * k, 100 * k + 1), QColor(240, 240, 240)) << "one dot wide";
    EXPECT_EQ(at(10, 190), QColor(0, 0, 255));
    EXPECT_EQ(at(150, 50), QColor(0, 128, 0)) << "top of the circle";
    EXPECT_EQ(at(200, 100), QColor(0, 128, 0)) << "the circle, drawn later, over the line";
    EXPECT_EQ(at(100, 100), QColor(0, 128, 0));
    EXPECT_EQ(at(150, 150), QColor(0, 128, 0)) << "bottom of the circle: never stretched";
    EXPECT_EQ(f.CurrentX(), 10);
    EXPECT_EQ(f.CurrentY(), 10);
}

TEST_F(ToolkitTest, TextKeepsItsSizeInTwipsOnEveryScreen) {
    TestForm f;
    f.Load();
    f.SetFont(drawing::Font{"IPAGothic", 9});
    // A 9-point line is 180 twips of type plus the font's leading, whatever
    // the screen's scale: the printed labels keep their places.
    const float height = f.TextHeight("θ");
    EXPECT_GT(height, 180);
    EXPECT_LT(height, 300);
    f.SetCurrentX(0);
    f.SetCurrentY(0);
    f.Print("X = Cos 5θ");
    const QImage img = f.Image();
    const double dots = height / drawing::TwipsPerPixel() * f.Widget()->devicePixelRatioF();
    int lowest = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < 200; ++x)
            if (img.pixelColor(x, y).lightness() < 128) lowest = y;
    EXPECT_GT(lowest, dots * 0.5) << "the text fills its line on the device";
    EXPECT_LT(lowest, dots);
}

}  // namespace

namespace pendara::toolkit {
namespace {

// A line control's line: level and upright ones are drawn as runs of dots,
// which must be exactly the dots the raster stroker draws for them.
TEST(ControlLineTest, DrawsTheStrokersDots) {
    struct Row {
        const char* name;
        QPointF a, b;
    };
    const Row rows[] = {
        {"level", {3, 7}, {30, 7}},          {"level, right to left", {30, 7}, {3, 7}},
        {"upright", {9, 2}, {9, 40}},        {"upright, upward", {9, 40}, {9, 2}},
        {"one dot", {12, 12}, {12, 12}},     {"off the left edge", {-5, 4}, {20, 4}},
        {"past the bottom", {6, 30}, {6, 80}}, {"slanted", {2, 3}, {40, 17}},
        {"between dots", {2.5, 3}, {20.5, 3}},
    };
    for (const Row& row : rows) {
        QImage stroked(48, 48, QImage::Format_RGB32), drawn(48, 48, QImage::Format_RGB32);
        stroked.fill(Qt::white);
        drawn.fill(Qt::white);
        QPainter s(&stroked), d(&drawn);
        s.setPen(QPen(QColor(128, 0, 128), 0));
        d.setPen(QPen(QColor(128, 0, 128), 0));
        s.drawLine(row.a, row.b);
        DrawControlLine(d, row.a, row.b);
        s.end();
        d.end();
        EXPECT_EQ(drawn, stroked) << row.name;
    }
}

}  // namespace
}  // namespace pendara::toolkit

// What a start reads of its command line before Qt takes its own options
// out: the words Qt would leave it.
TEST(ProgramArgumentsTest, QtOptionsAndTheirWordsAreTakenOut) {
    struct Row {
        const char* name;
        std::vector<std::string> words;  // after the program's name
        std::vector<std::string> left;
    };
    const Row rows[] = {
        {"none", {}, {}},
        {"own_words_only", {"/C", "-root", "-window-id", "0x1"}, {"/C", "-root", "-window-id", "0x1"}},
        {"display_before_the_switch", {"-display", ":5", "/C"}, {"/C"}},
        {"two_dashes", {"--display", ":5", "--platform", "xcb", "/c"}, {"/c"}},
        {"every_option_with_a_word",
         {"-platform", "a", "-platformpluginpath", "b", "-platformtheme", "c", "-plugin", "d", "-qwindowgeometry",
          "e", "-geometry", "f", "-qwindowtitle", "g", "-title", "h", "-qwindowicon", "i", "-icon", "j",
          "-qmljsdebugger", "k", "-session", "l", "-style", "m", "-stylesheet", "n", "-name", "o", "-visual", "p",
          "/P"},
         {"/P"}},
        {"options_alone_and_with_their_value",
         {"-reverse", "-testability", "-widgetcount", "-nograb", "-dograb", "-qdevel", "-qdebug", "-style=fusion",
          "-stylesheet=a.qss", "-qmljsdebugger=port:1", "/S"},
         {"/S"}},
        {"host_request_after_qt_options", {"-display", ":0", "--root"}, {"--root"}},
        {"host_request_among_them", {"-fps", "-name", "x", "-window-id", "0x2"}, {"-fps", "-window-id", "0x2"}},
        // Qt takes these with the word after them even where it starts
        // with a dash or there is none.
        {"a_word_that_looks_like_an_option", {"-title", "/C", "/S"}, {"/S"}},
        {"last_option_without_its_word", {"/C", "-title"}, {"/C"}},
        // These it takes only with a word after them.
        {"last_option_kept", {"/C", "-display"}, {"/C", "-display"}},
        {"not_qt_options", {"-displays", ":1", "---display", ":1", "-DISPLAY", "--", "", "/C"},
         {"-displays", ":1", "---display", ":1", "-DISPLAY", "--", "", "/C"}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> line{"Pendara.scr"};
        line.insert(line.end(), r.words.begin(), r.words.end());
        std::vector<char*> argv;
        for (std::string& w : line) argv.push_back(w.data());
        argv.push_back(nullptr);
        EXPECT_EQ(App::ProgramArguments(static_cast<int>(line.size()), argv.data()), r.left) << r.name;
    }
}
