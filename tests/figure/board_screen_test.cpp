// The running board on a real X server: what the server shows is what a
// repaint of the board draws (its image with the four lines above it), after
// ticks that drew straight to the window, after a pause and resume, and
// after the window was exposed, and after it moved to a monitor of another
// scale. Run by on_own_xvfb.sh.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <optional>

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
    // The figure's blue dots the window shows.
    static int FigureDots() {
        const QImage shown = OnScreen(*TheBoard().Widget());
        int dots = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb c = shown.pixel(x, y);
                dots += qBlue(c) - qRed(c) > 100 && qBlue(c) - qGreen(c) > 100;
            }
        return dots;
    }
};

TEST_F(BoardScreenTest, ShowsWhatARepaintDraws) {
    struct Row {
        const char* name;
        int step;  // thousandths
        int ticks;
    };
    for (const Row& row : {Row{"coarse step", 500, 400}, Row{"fine step", 5, 300}, Row{"one tick", 500, 1}}) {
        model::TheFigure().step = static_cast<float>(row.step) / 1000;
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

// Moved to a monitor of another scale and back (on_own_xvfb.sh's
// PENDARA_MONITOR_SCALES), the board keeps its figure, angle, caption and
// buttons, and takes the new scale's size and picture.
TEST_F(BoardScreenTest, KeepsItsStateWhenMovedToAMonitorOfAnotherScale) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2 || screens[0]->devicePixelRatio() == screens[1]->devicePixelRatio())
        GTEST_SKIP() << "needs two monitors of different scales";
    QWidget& w = *TheBoard().Widget();
    const QSize size = w.size();
    Ticks(100);
    TheBoard().Command1.Press();  // paused: nothing but the move changes
    struct Row {
        const char* name;
        QScreen* screen;
    };
    for (const Row& row : {Row{"to the second", screens[1]}, Row{"back", screens[0]}}) {
        const float theta = model::TheFigure().theta;
        const std::string caption = TheBoard().Caption();
        const double ratio = row.screen->devicePixelRatio() / w.devicePixelRatio();
        const int dots = FigureDots();
        w.move(row.screen->geometry().topLeft() + QPoint(20, 20));
        QElapsedTimer waited;
        waited.start();
        while (w.windowHandle()->screen() != row.screen && waited.elapsed() < 5000) ProcessEvents();
        for (int i = 0; i < 20; ++i) ProcessEvents();
        ASSERT_EQ(w.windowHandle()->screen(), row.screen) << row.name;
        EXPECT_EQ(w.devicePixelRatio(), row.screen->devicePixelRatio()) << row.name;
        EXPECT_EQ(w.size(), size) << row.name << ": the same size in the screen's units";
        EXPECT_EQ(OnScreen(w).size(), size * row.screen->devicePixelRatio()) << row.name << ": in its dots";
        EXPECT_EQ(Check(), "") << row.name << ", paused";
        // Its lines as long and as wide as the ratio makes them: a figure
        // started again would show none.
        EXPECT_GE(FigureDots(), dots * ratio * ratio / 2) << row.name << ": the figure drawn before the move";
        EXPECT_EQ(model::TheFigure().theta, theta) << row.name;
        EXPECT_EQ(TheBoard().Caption(), caption) << row.name;
        EXPECT_EQ(TheBoard().Command1.Caption(), "再開") << row.name;
        TheBoard().Command1.Press();
        Ticks(100);
        EXPECT_EQ(Check(), "") << row.name << ", ticking";
        EXPECT_NE(model::TheFigure().theta, theta) << row.name << ": the figure goes on";
        TheBoard().Command1.Press();
    }
}

// With m and n of millions every segment crosses the figure: what goes to
// the screen is its dots, which must be the dots the image holds.
TEST_F(BoardScreenTest, ShowsWhatARepaintDrawsWhenSegmentsCrossTheFigure) {
    model::TheFigure().m = 5000000;
    model::TheFigure().n = 6000000;
    for (const int step : {500, 5}) {
        model::TheFigure().step = static_cast<float>(step) / 1000;
        Ticks(300);
        EXPECT_EQ(Check(), "") << "step " << step << " thousandths";
    }
}

TEST_F(BoardScreenTest, CaptionReachesTheWindowEveryFrame) {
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
    // The newest caption reaches the window within a frame of the screen.
    auto frameLater = [&] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200 && property(netWmName) != TheBoard().Caption()) QCoreApplication::processEvents();
    };
    const std::uint32_t maskBefore = eventMask();
    // What the toolkit itself writes for the same caption.
    Ticks(3);
    frameLater();
    EXPECT_EQ(eventMask(), maskBefore) << "the toolkit keeps every event it asked for";
    const std::string direct = property(XCB_ATOM_WM_NAME);
    EXPECT_EQ(property(netWmName), TheBoard().Caption());
    TheBoard().Widget()->setWindowTitle(QString::fromStdString(TheBoard().Caption()));
    ProcessEvents();
    EXPECT_EQ(property(XCB_ATOM_WM_NAME), direct) << "WM_NAME as the toolkit writes it";
    Ticks(1);
    frameLater();
    EXPECT_NE(property(XCB_ATOM_WM_NAME), direct) << "the angle moved on";
    EXPECT_EQ(property(netWmName), TheBoard().Caption());
}

// The bytes of pixmaps the server holds for the application's connection
// (X-Resource's QueryClientPixmapBytes); none where the server lacks it.
std::optional<std::uint64_t> PixmapBytes() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    static xcb_extension_t resource{"X-Resource", 0};
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(c, &resource);
    if (!present || !present->present) return std::nullopt;
    struct {
        std::uint8_t major, minor;
        std::uint16_t length;
        std::uint32_t xid;
    } request{0, 3, 2, xcb_get_setup(c)->resource_id_base};
    iovec parts[4] = {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    xcb_protocol_request_t header{2, &resource, 3, 0};
    const unsigned sequence = xcb_send_request(c, 0, parts + 2, &header);
    xcb_generic_error_t* error = nullptr;
    struct Reply {
        std::uint8_t type, pad;
        std::uint16_t sequence;
        std::uint32_t length, bytes, overflow;
    };
    auto* reply = static_cast<Reply*>(xcb_wait_for_reply(c, sequence, &error));
    std::free(error);
    if (!reply) return std::nullopt;
    const std::uint64_t bytes = (std::uint64_t{reply->overflow} << 32) | reply->bytes;
    std::free(reply);
    return bytes;
}

// A closed board leaves nothing of its drawing on the server: the server's
// copy of its image, made for the straight drawing of its ticks, goes with
// the window, however often it is opened and closed.
TEST_F(BoardScreenTest, ClosingTheBoardFreesItsServerPixmap) {
    if (!PixmapBytes()) GTEST_SKIP() << "the server cannot tell its clients' pixmaps";
    std::vector<std::uint64_t> afterClosing;
    for (int round = 0; round < 3; ++round) {
        if (round > 0) {
            TheBoard().Load();
            TheBoard().Show();
            ASSERT_TRUE(pendara::testing::WaitShown(*TheBoard().Widget()));
        }
        Ticks(5);
        // As in the running program, the window system has taken the
        // window down before the toolkit deletes it.
        QPointer<QWindow> shown = TheBoard().Widget()->windowHandle();
        toolkit::App::Dispatch([] { TheBoard().Unload(); });
        QElapsedTimer waited;
        waited.start();
        while (shown && shown->isExposed() && waited.elapsed() < 5000) ProcessEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProcessEvents();
        afterClosing.push_back(*PixmapBytes());
    }
    EXPECT_EQ(afterClosing[1], afterClosing[0]);
    EXPECT_EQ(afterClosing[2], afterClosing[0]);
}

}  // namespace
}  // namespace pendara::figure::testing
