// The running board on a real X server: what the server shows is what a
// repaint of the board draws (its image with the four lines above it), after
// ticks that drew straight to the window, after a pause and resume, and
// after the window was exposed. Run by on_own_xvfb.sh.
#include <QGuiApplication>
#include <xcb/xcb.h>

#include "../screen_compare.h"
#include "figure_fixture.h"

namespace pendara::figure::testing {
namespace {

using pendara::testing::Differences;
using pendara::testing::OnScreen;
using pendara::testing::ProcessEvents;

class BoardScreenTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X platform";
        TheBoard().Load();
        TheBoard().Show();
        ASSERT_TRUE(pendara::testing::WaitShown(*TheBoard().Widget()));
    }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            TheBoard().Timer1.Fire();
            ProcessEvents();
        }
    }
    static std::string Check() {
        QWidget& w = *TheBoard().Widget();
        return Differences(OnScreen(w), w.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
};

TEST_F(BoardScreenTest, ShowsWhatARepaintDraws) {
    struct Row {
        const char* name;
        int step;  // thousandths
        int ticks;
    };
    for (const Row& row : {Row{"coarse step", 500, 400}, Row{"fine step", 5, 300}, Row{"one tick", 500, 1}}) {
        TheFigure().step = static_cast<float>(row.step) / 1000;
        Ticks(row.ticks);
        EXPECT_EQ(Check(), "") << row.name << ", after " << row.ticks << " ticks";
    }
    TheBoard().Command1.Press();  // pause
    for (int i = 0; i < 20; ++i) ProcessEvents();
    EXPECT_EQ(Check(), "") << "paused";
    TheBoard().Command1.Press();  // resume
    Ticks(200);
    EXPECT_EQ(Check(), "") << "resumed";
    pendara::testing::Expose(*TheBoard().Widget());
    EXPECT_EQ(Check(), "") << "exposed";
    Ticks(50);
    EXPECT_EQ(Check(), "") << "ticking after the exposure";
}

TEST_F(BoardScreenTest, CaptionReachesTheWindowEveryTick) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const auto window = static_cast<xcb_window_t>(TheBoard().Widget()->winId());
    auto property = [&](xcb_atom_t name) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            x11->connection(), xcb_get_property(x11->connection(), 0, window, name, XCB_ATOM_ANY, 0, 1024), nullptr);
        std::string value(static_cast<const char*>(xcb_get_property_value(r)),
                          static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        return value;
    };
    xcb_intern_atom_reply_t* net =
        xcb_intern_atom_reply(x11->connection(), xcb_intern_atom(x11->connection(), 0, 12, "_NET_WM_NAME"), nullptr);
    const xcb_atom_t netWmName = net->atom;
    std::free(net);
    auto eventMask = [&] {
        xcb_get_window_attributes_reply_t* r = xcb_get_window_attributes_reply(
            x11->connection(), xcb_get_window_attributes(x11->connection(), window), nullptr);
        const std::uint32_t mask = r->your_event_mask;
        std::free(r);
        return mask;
    };
    const std::uint32_t maskBefore = eventMask();
    // What the toolkit itself writes for the same caption.
    Ticks(3);
    EXPECT_EQ(eventMask(), maskBefore) << "the toolkit keeps every event it asked for";
    const std::string direct = property(XCB_ATOM_WM_NAME);
    EXPECT_EQ(property(netWmName), TheBoard().Caption());
    TheBoard().Widget()->setWindowTitle(QString::fromStdString(TheBoard().Caption()));
    ProcessEvents();
    EXPECT_EQ(property(XCB_ATOM_WM_NAME), direct) << "WM_NAME as the toolkit writes it";
    Ticks(1);
    EXPECT_NE(property(XCB_ATOM_WM_NAME), direct) << "the angle moved on";
    EXPECT_EQ(property(netWmName), TheBoard().Caption());
}

}  // namespace
}  // namespace pendara::figure::testing
