// The saver drawn into another program's window on a real X server (a
// 1024 x 768 screen): at the screen's size the host shows exactly what the
// full-screen saver shows tick for tick; a smaller host shows the same
// picture scaled down; a host resized under the running saver is followed.
// Run by on_own_xvfb.sh.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "../screen_compare.h"
#include "saver_fixture.h"

namespace pendara::testing {
namespace {

// A window of another program, on a connection of its own.
class HostWindow {
public:
    HostWindow(int width, int height) : c_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        id_ = xcb_generate_id(c_);
        const std::uint32_t black = screen->black_pixel;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, screen->root, 0, 0, std::uint16_t(width),
                          std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL, &black);
        xcb_map_window(c_, id_);
        Sync();
    }
    ~HostWindow() {
        xcb_destroy_window(c_, id_);
        xcb_flush(c_);
        xcb_disconnect(c_);
    }
    void Resize(int width, int height) {
        const std::uint32_t size[] = {std::uint32_t(width), std::uint32_t(height)};
        xcb_configure_window(c_, id_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        Sync();
    }
    std::uintptr_t Id() const { return id_; }
    QImage Shown() const {
        return QGuiApplication::primaryScreen()->grabWindow(id_).toImage().convertToFormat(QImage::Format_RGB32);
    }

private:
    // A round trip: the server has done what this connection asked before
    // the saver's own connection asks about the window. A flush alone only
    // sends it, and a busy server may take the saver's question first.
    void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_window_t id_ = 0;
};

// The black square in a picture of the saver: the box of its black pixels
// (no background colour is black).
QRect Square(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) == 0) box |= QRect(x, y, 1, 1);
    return box;
}

// The ticks each row runs, one after the other: a first tick, moving, a
// new cycle, a bounce off the bottom (30 twips a tick down a 768-pixel
// screen: after about 178 ticks).
struct Row {
    const char* name;
    int ticks;
};
constexpr Row kRows[] = {{"first tick", 1}, {"moving", 40}, {"a new cycle", 110}, {"a bounce", 100}};

class HostedScreenTest : public SaverTest {
protected:
    void SetUp() override {
        SaverTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X platform";
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        if (screen != QSize(1024, 768)) GTEST_SKIP() << "needs a 1024 x 768 screen";
    }
    static saver::Form1& window() { return saver::TheSaverWindow(); }
    // The settings and the generator as at the start of a run.
    void Fresh() {
        Restart();
        platform.random = saver::SaverRandom{};
        UseScreenSettings();
        window().pictureLeft = 0;
        window().pictureTop = 0;
        window().hueCounter = 0;
    }
    static void Ticks(int n) {
        for (int i = 0; i < n && window().IsLoaded(); ++i) {
            window().Timer1.Fire();
            ProcessEvents();
        }
    }
    static void Close() {
        toolkit::App::Dispatch([] {
            if (window().IsLoaded()) window().Unload();
        });
        ProcessEvents();
    }
    // The full-screen saver's picture after each row.
    std::vector<QImage> FullScreen() {
        Fresh();
        window().Load();
        window().Show();
        EXPECT_TRUE(WaitShown(*window().Widget()));
        std::vector<QImage> shots;
        for (const Row& row : kRows) {
            Ticks(row.ticks);
            shots.push_back(OnScreen(*window().Widget()));
        }
        Close();
        return shots;
    }
    void Embed(const HostWindow& host) {
        Fresh();
        ASSERT_TRUE(window().ShowEmbedded(host.Id(), toolkit::EmbeddedFit::AsOnItsScreen));
        ASSERT_TRUE(WaitShown(*window().Widget()));
    }
    static bool WaitSize(QSize size) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            ProcessEvents();
            if (window().Widget() && window().Widget()->size() == size && t.elapsed() > 200) return true;
        }
        return false;
    }
};

TEST_F(HostedScreenTest, HostOfTheScreensSizeShowsTheFullScreenPicture) {
    const std::vector<QImage> full = FullScreen();
    HostWindow host(1024, 768);
    Embed(host);
    for (std::size_t i = 0; i < full.size(); ++i) {
        Ticks(kRows[i].ticks);
        EXPECT_EQ(Differences(host.Shown(), full[i]), "") << kRows[i].name;
    }
    Close();
}

// The dots outside r that are not of the colour.
int DotsOutside(const QImage& image, const QRect& r, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!r.contains(x, y) && image.pixel(x, y) != colour) ++n;
    return n;
}

// The colours inside r.
int Colours(const QImage& image, const QRect& r) {
    std::vector<QRgb> seen;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (std::find(seen.begin(), seen.end(), image.pixel(x, y)) == seen.end()) seen.push_back(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

TEST_F(HostedScreenTest, SmallerHostShowsThePictureScaledDown) {
    const std::vector<QImage> full = FullScreen();
    struct Host {
        const char* name;
        int width, height;
        double scale;  // the smaller of the ratios to 1024 x 768
    };
    for (const Host& h : {Host{"400 x 300", 400, 300, 400.0 / 1024}, Host{"preview pane 505 x 283", 505, 283, 283.0 / 768},
                          Host{"taller than the screen's shape", 300, 600, 300.0 / 1024}}) {
        SCOPED_TRACE(h.name);
        HostWindow host(h.width, h.height);
        Embed(host);
        // The screen's picture scaled down, centred.
        const QPoint origin((h.width - static_cast<int>(std::lround(1024 * h.scale))) / 2,
                            (h.height - static_cast<int>(std::lround(768 * h.scale))) / 2);
        for (std::size_t i = 0; i < full.size(); ++i) {
            SCOPED_TRACE(kRows[i].name);
            Ticks(kRows[i].ticks);
            const QImage shown = host.Shown();
            const QRect square = Square(shown), whole = Square(full[i]);
            // The square, its place and its bounce scaled as one, to the dot.
            EXPECT_NEAR(square.width(), 412 * h.scale, 1);
            EXPECT_NEAR(square.height(), 412 * h.scale, 1);
            EXPECT_NEAR(square.left(), origin.x() + whole.left() * h.scale, 1);
            EXPECT_NEAR(square.top(), origin.y() + whole.top() * h.scale, 1);
            // Everything else the full screen's background, to the edges.
            EXPECT_EQ(DotsOutside(shown, square, full[i].pixel(0, 0)), 0);
        }
        // The figure traced in the square: more than its black.
        const QImage last = host.Shown();
        EXPECT_GT(Colours(last, Square(last)), 1);
        Close();
    }
}

TEST_F(HostedScreenTest, HostWindowResizedUnderTheSaverIsFollowed) {
    HostWindow host(400, 300);
    Embed(host);
    Ticks(20);
    struct Step {
        const char* name;
        QSize size;
        int square;  // 412 pixels at the smaller ratio to 1024 x 768
    };
    for (const Step& step : {Step{"grown", {1000, 700}, 376}, Step{"the screen's size", {1024, 768}, 412},
                             Step{"shrunk", {200, 150}, 80}}) {
        SCOPED_TRACE(step.name);
        host.Resize(step.size.width(), step.size.height());
        ASSERT_TRUE(WaitSize(step.size)) << "the saver's window is " << window().Widget()->width() << " x "
                                          << window().Widget()->height();
        Ticks(20);
        const QImage shown = host.Shown();
        const QRect square = Square(shown);
        EXPECT_EQ(square.width(), step.square);
        EXPECT_EQ(square.height(), step.square);
        // Painted to the host's edges: no dot of the host's own black
        // outside the square.
        const QRgb background = shown.pixel(0, 0);
        EXPECT_NE(background & 0xFFFFFFu, 0u);
        EXPECT_EQ(DotsOutside(shown, square, background), 0);
    }
    Close();
}

}  // namespace
}  // namespace pendara::testing
