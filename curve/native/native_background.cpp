#include "curve/native/native_background.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>

#include "curve/native/x11_screen.h"
#include "curve/native/x11_window.h"

namespace pendara::native {
namespace {

QNativeInterface::QX11Application* X11() {
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

xcb_connection_t* Connection() {
    auto* x11 = X11();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

bool SystemBackgroundAvailable() { return Connection() != nullptr; }

bool PaintSystemBackground(QWidget* w, const QColor& c, const QRegion& keep) {
    // The pixel in the window's own visual, on its own screen.
    const std::optional<X11Window> target = X11Window::Created(w);
    if (!target) return false;
    target->setBackground(c);
    // A few bands around the controls; no expose event comes back.
    for (const QRect& r : QRegion(w->rect()) - keep)
        target->clear(QRect(r.topLeft() * w->devicePixelRatio(), r.size() * w->devicePixelRatio()));
    target->flush();
    return true;
}

QSize NativeWindowSize(std::uintptr_t window) {
    xcb_connection_t* connection = Connection();
    if (!connection || window == 0) return {};
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, static_cast<xcb_drawable_t>(window)), nullptr);
    if (!reply) return {};
    const QSize size(reply->width, reply->height);
    std::free(reply);
    return size;
}

std::uintptr_t RootWindow() {
    auto* x11 = X11();
    if (!x11 || !x11->connection()) return 0;
    const xcb_screen_t* screen =
        x11::ScreenNumber(xcb_get_setup(x11->connection()), x11::ProgramScreen(x11->connection(), x11->display()));
    return screen ? screen->root : 0;
}

}  // namespace pendara::native
