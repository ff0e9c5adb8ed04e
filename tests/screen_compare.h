#pragma once
// What a window shows on the X server against what it should show: the
// window read back from the server, compared dot by dot.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QEvent>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace pendara::testing {

// The window as the X server has it now (a round trip: everything sent
// before has been drawn).
inline QImage OnScreen(const QWidget& w) {
    return QGuiApplication::primaryScreen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The size of the X screen the window is on, in its dots.
inline QSize ScreenDots(const QWidget& w) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    xcb_get_geometry_reply_t* window =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_drawable_t>(w.winId())), nullptr);
    if (!window) return {};
    xcb_get_geometry_reply_t* root = xcb_get_geometry_reply(c, xcb_get_geometry(c, window->root), nullptr);
    std::free(window);
    if (!root) return {};
    const QSize size(root->width, root->height);
    std::free(root);
    return size;
}

// Events without timer ticks, so that only the ticks a test fires run.
inline void ProcessEvents() { QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers); }

// Until the window is on the screen and the toolkit has painted it.
inline bool WaitShown(const QWidget& w) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        ProcessEvents();
        if (w.windowHandle() && w.windowHandle()->isExposed() && t.elapsed() > 300) return true;
    }
    return false;
}

// An exposure of the whole window, as when a window over it goes: the
// server clears it and asks for it again. Returns once the toolkit has
// painted it (or after two seconds).
inline void Expose(QWidget& w) {
    struct PaintSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) seen = true;
            return false;
        }
    } paint;
    w.installEventFilter(&paint);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_clear_area(x11->connection(), 1, static_cast<xcb_window_t>(w.winId()), 0, 0, 0, 0);
    xcb_flush(x11->connection());
    QElapsedTimer t;
    t.start();
    while (!paint.seen && t.elapsed() < 2000) ProcessEvents();
    w.removeEventFilter(&paint);
}

// The image as the screen holds it: a 15- or 16-bit screen keeps fewer bits
// of each colour than the image's eight, which a 30-bit one keeps all of.
inline QImage AsTheScreenHoldsIt(const QImage& image) {
    QImage::Format format = QImage::Format_RGB32;
    switch (QGuiApplication::primaryScreen()->depth()) {
    case 15: format = QImage::Format_RGB555; break;
    case 16: format = QImage::Format_RGB16; break;
    default: return image;
    }
    return image.convertToFormat(format).convertToFormat(QImage::Format_RGB32);
}

// "" when the images are the same (as the screen holds the expected one),
// else how many dots differ and the first.
inline std::string Differences(const QImage& shown, const QImage& expectedImage) {
    const QImage expected = AsTheScreenHoldsIt(expectedImage);
    if (shown.size() != expected.size())
        return "size " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) + " against " +
               std::to_string(expected.width()) + "x" + std::to_string(expected.height());
    long count = 0;
    std::string first;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFFu) != (expected.pixel(x, y) & 0xFFFFFFu)) {
                if (count++ == 0)
                    first = " first at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                            QString::number(shown.pixel(x, y) & 0xFFFFFFu, 16).toStdString() + " against " +
                            QString::number(expected.pixel(x, y) & 0xFFFFFFu, 16).toStdString();
            }
    return count ? std::to_string(count) + " dots differ," + first : "";
}

}  // namespace pendara::testing
