#include "curve/native/wayland_connection.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "curve/native/wayland_seat.h"
#include "curve/native/wayland_toplevel.h"
#include "xdg-shell-client.h"

namespace pendara::native {

namespace {

// The process at the other end of a connection's socket.
pid_t PeerOf(wl_display* display) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(wl_display_get_fd(display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return -1;
    return peer.pid;
}

// A connection to Qt's compositor: the environment may name another one
// now (libwayland takes WAYLAND_SOCKET, an inherited socket, out of it once
// Qt has used it).
bool ToQtsCompositor(wl_display* display) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* qts = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!qts) return false;
    const pid_t peer = PeerOf(qts);
    return peer > 0 && peer == PeerOf(display);
}

void Ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {Ping};

void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t) {}
void OutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void OutputDone(void*, wl_output*) {}
void OutputScale(void*, wl_output*, std::int32_t) {}
void OutputDescription(void*, wl_output*, const char*) {}

}  // namespace

WaylandConnection* WaylandConnection::Get() {
    // Made once: a connection that could not be made, or broke, is not
    // tried again (the compositor that went takes Qt's connection too).
    static WaylandConnection* connection = [] () -> WaylandConnection* {
        if (!qGuiApp) return nullptr;
        wl_display* display = wl_display_connect(nullptr);
        if (!display) return nullptr;
        if (!ToQtsCompositor(display)) {
            wl_display_disconnect(display);
            return nullptr;
        }
        auto* c = new WaylandConnection;
        c->display_ = display;
        c->registry_ = wl_display_get_registry(display);
        static const wl_registry_listener kListener = {Global, GlobalRemoved};
        wl_registry_add_listener(c->registry_, &kListener, c);
        // The globals, then the outputs' names.
        if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0 || !c->compositor_ ||
            !c->wmBase_) {
            delete c;
            return nullptr;
        }
        c->notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Read);
        QObject::connect(c->notifier_.get(), &QSocketNotifier::activated, [c] { c->dispatch(); });
        // Before the main thread sleeps: the events a round trip on
        // another queue read past the notifier, and what it queued.
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
            QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, c->notifier_.get(), [c] {
                if (!c->broken_ && wl_display_dispatch_pending(c->display_) < 0) c->broke();
                c->flush();
            });
        return c;
    }();
    return connection && !connection->broken_ ? connection : nullptr;
}

WaylandConnection::~WaylandConnection() {
    notifier_.reset();
    seat_.reset();
    for (auto& o : outputs_) wl_output_destroy(o->proxy);
    if (wmBase_) xdg_wm_base_destroy(wmBase_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WaylandConnection::Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                               std::uint32_t version) {
    auto* c = static_cast<WaylandConnection*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !c->compositor_) {
        c->compositor_ = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min<std::uint32_t>(version, 4)));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !c->wmBase_) {
        c->wmBase_ = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(c->wmBase_, &kWmBaseListener, c);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c->seat_) {
        auto* seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
        c->seat_ = std::make_unique<WaylandSeat>(*c, seat);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 4) {
        // Only outputs that tell their names can be matched with Qt's
        // screens; a window goes to the compositor's choice of output
        // otherwise.
        auto o = std::make_unique<Output>();
        o->name = name;
        o->proxy = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 4));
        static const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                                           OutputScale,    OutputName, OutputDescription};
        wl_output_add_listener(o->proxy, &kOutputListener, o.get());
        c->outputs_.push_back(std::move(o));
    }
}

void WaylandConnection::GlobalRemoved(void* data, wl_registry*, std::uint32_t name) {
    auto* c = static_cast<WaylandConnection*>(data);
    std::erase_if(c->outputs_, [name](const std::unique_ptr<Output>& o) {
        if (o->name != name) return false;
        wl_output_destroy(o->proxy);
        return true;
    });
}

void WaylandConnection::OutputName(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->outputName = QString::fromUtf8(name);
}

wl_output* WaylandConnection::output(const QString& name) const {
    for (const auto& o : outputs_)
        if (o->outputName == name) return o->proxy;
    return nullptr;
}

void WaylandConnection::remove(WaylandToplevel* t) {
    std::erase(toplevels_, t);
    if (seat_) seat_->forget(t);
}

WaylandToplevel* WaylandConnection::toplevelOf(const wl_surface* surface) const {
    if (!surface) return nullptr;
    for (WaylandToplevel* t : toplevels_)
        if (t->surface() == surface) return t;
    return nullptr;
}

void WaylandConnection::dispatch() {
    if (broken_) return;
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) return broke();
    flush();
    // The notifier saw something to read: this does not block.
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) return broke();
    flush();
}

void WaylandConnection::flush() {
    if (!broken_ && wl_display_flush(display_) < 0 && errno != EAGAIN) broke();
}

// The compositor went, or refused a request: nothing is shown here any
// more. Qt's connection, which the same compositor served, ends the program
// where the compositor went.
void WaylandConnection::broke() {
    if (!broken_)
        qWarning("The program's own Wayland connection broke: %s", std::strerror(wl_display_get_error(display_)));
    broken_ = true;
    if (notifier_) notifier_->setEnabled(false);
}

}  // namespace pendara::native
