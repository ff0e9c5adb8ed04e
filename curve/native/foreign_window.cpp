/*
 * Finds where another program's X11 window lies on the screen and reports its later changes, over
 * the X connection Qt already holds. The watch selects structure events on the window and installs
 * a filter on the application; a matching event queues one call, which measures the window afresh
 * and hands the rectangle to the callback. Without that connection the rectangle is empty and
 * nothing is watched.
 */
#include "curve/native/foreign_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>

namespace pendara::native {
namespace {

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

QRect ForeignWindowOnScreen(std::uintptr_t window) {
    xcb_connection_t* c = Connection();
    if (!c || window == 0) return {};
    const auto id = static_cast<xcb_window_t>(window);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!geometry) return {};
    const QSize size(geometry->width, geometry->height);
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    // The geometry's own x and y are relative to the parent, so the window's origin is translated
    // to the root: borderless at (10, 10) in a parent at (100, 50), it gives (110, 60).
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
    if (!at) return {};
    const QPoint topLeft(at->dst_x, at->dst_y);
    std::free(at);
    return QRect(topLeft, size);
}

class ForeignWindowWatch::Filter final : public QObject, public QAbstractNativeEventFilter {
public:
    Filter(xcb_window_t window, std::function<void(const QRect&)> changed)
        : window_(window), changed_(std::move(changed)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event another client sent; with it masked off, 0x96 counts as 0x16,
        // a configure event, too.
        if ((event->response_type & ~0x80) != XCB_CONFIGURE_NOTIFY) return false;
        if (reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window != window_) return false;
        // After Qt's dispatch of the event, once for a run of them (a host
        // resized by hand sends many): the window as it is by then, its
        // place on the screen asked anew, as a window inside another one
        // tells only its place in that one.
        if (pending_) return false;
        pending_ = true;
        // With the filter as context object, a call still queued when the filter is destroyed is
        // dropped.
        QMetaObject::invokeMethod(
            this, [this] {
                // Cleared first, so that a change arriving while the callback runs can queue
                // another call.
                pending_ = false;
                changed_(ForeignWindowOnScreen(window_));
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    xcb_window_t window_;
    std::function<void(const QRect&)> changed_;
    bool pending_ = false;
};

ForeignWindowWatch::ForeignWindowWatch(std::uintptr_t window, std::function<void(const QRect&)> changed) {
    xcb_connection_t* c = Connection();
    QCoreApplication* app = QCoreApplication::instance();
    if (!c || !app || window == 0) return;
    const auto id = static_cast<xcb_window_t>(window);
    // The events this program takes on the window already, and its structure's.
    std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr)) {
        // The mask set below replaces this client's whole selection on the window, so without
        // these bits Qt would lose events it had asked for.
        mask |= a->your_event_mask;
        std::free(a);
    }
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    filter_ = std::make_unique<Filter>(id, std::move(changed));
    app->installNativeEventFilter(filter_.get());
}

ForeignWindowWatch::~ForeignWindowWatch() {
    if (!filter_) return;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(filter_.get());
}

}  // namespace pendara::native
