#include "curve/native_background.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

namespace pendara::tk {
namespace {

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

bool SystemBackgroundAvailable() { return Connection() != nullptr; }

bool PaintSystemBackground(QWidget* w, const QColor& c) {
    xcb_connection_t* connection = Connection();
    QWindow* window = w ? w->windowHandle() : nullptr;
    if (!connection || !window || !window->handle()) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // A 24-bit TrueColor pixel, as Qt's own windows use.
    const std::uint32_t pixel = c.rgb() & 0xFFFFFFu;
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &pixel);
    // Width and height 0: to the window's edges. Native children keep their
    // pixels; no expose event comes back.
    xcb_clear_area(connection, 0, id, 0, 0, 0, 0);
    xcb_flush(connection);
    return true;
}

bool MoveNativeChild(QWidget* w, const QPoint& pos) {
    xcb_connection_t* connection = Connection();
    if (!connection || !w || w->isWindow() || !w->internalWinId() || !w->isVisible()) return false;
    const std::int32_t xy[2] = {pos.x(), pos.y()};
    xcb_configure_window(connection, static_cast<xcb_window_t>(w->internalWinId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
    xcb_flush(connection);
    return true;
}

}  // namespace pendara::tk
