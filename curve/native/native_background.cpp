#include "curve/native/native_background.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>

namespace pendara::native {
namespace {

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

bool SystemBackgroundAvailable() { return Connection() != nullptr; }

bool PaintSystemBackground(QWidget* w, const QColor& c, const QRegion& keep) {
    xcb_connection_t* connection = Connection();
    QWindow* window = w ? w->windowHandle() : nullptr;
    if (!connection || !window || !window->handle()) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // A 24-bit TrueColor pixel, as Qt's own windows use.
    const std::uint32_t pixel = c.rgb() & 0xFFFFFFu;
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &pixel);
    // A few bands around the controls; no expose event comes back.
    for (const QRect& r : QRegion(w->rect()) - keep) {
        const QRect device = QRect(r.topLeft() * w->devicePixelRatio(), r.size() * w->devicePixelRatio());
        xcb_clear_area(connection, 0, id, static_cast<std::int16_t>(device.x()), static_cast<std::int16_t>(device.y()),
                       static_cast<std::uint16_t>(device.width()), static_cast<std::uint16_t>(device.height()));
    }
    xcb_flush(connection);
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
    xcb_connection_t* connection = Connection();
    if (!connection) return 0;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : 0;
}

}  // namespace pendara::native
