#include "curve/native/wayland_toplevel.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <qpa/qwindowsysteminterface.h>
#include <wayland-client.h>

#include "curve/native/wayland_connection.h"
#include "xdg-shell-client.h"

namespace pendara::native {

namespace {

// The app id as Qt gives it to its own windows: the desktop entry's name,
// else the program file's.
QString AppId() {
    QString name = QGuiApplication::desktopFileName();
    if (name.endsWith(QLatin1String(".desktop"))) name.chop(8);
    if (name.isEmpty()) name = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    return name;
}

}  // namespace

std::unique_ptr<WaylandToplevel> WaylandToplevel::For(QWindow* window, std::function<void()> configured) {
    WaylandConnection* c = window ? WaylandConnection::Get() : nullptr;
    if (!c) return nullptr;
    // Fullscreen on the screen's own output; where the compositor does not
    // name its outputs, only one output is sure to be the screen's.
    wl_output* output = window->screen() ? c->output(window->screen()->name()) : nullptr;
    if (!output && QGuiApplication::screens().size() > 1) return nullptr;
    std::unique_ptr<WaylandToplevel> t(new WaylandToplevel);
    t->connection_ = c;
    t->window_ = window;
    t->onConfigured_ = std::move(configured);
    t->surface_ = wl_compositor_create_surface(c->compositor());
    t->xdgSurface_ = xdg_wm_base_get_xdg_surface(c->wmBase(), t->surface_);
    static const xdg_surface_listener kSurfaceListener = {SurfaceConfigure};
    xdg_surface_add_listener(t->xdgSurface_, &kSurfaceListener, t.get());
    t->toplevel_ = xdg_surface_get_toplevel(t->xdgSurface_);
    static const xdg_toplevel_listener kToplevelListener = {Configure, Close, nullptr, nullptr};
    xdg_toplevel_add_listener(t->toplevel_, &kToplevelListener, t.get());
    t->setTitle(window->title());
    xdg_toplevel_set_app_id(t->toplevel_, AppId().toUtf8().constData());
    xdg_toplevel_set_fullscreen(t->toplevel_, output);
    wl_surface_commit(t->surface_);
    c->add(t.get());
    c->flush();
    return t;
}

WaylandToplevel::~WaylandToplevel() {
    connection_->remove(this);
    xdg_toplevel_destroy(toplevel_);
    xdg_surface_destroy(xdgSurface_);
    wl_surface_destroy(surface_);
    connection_->flush();
}

wl_display* WaylandToplevel::display() const { return connection_->display(); }

void WaylandToplevel::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    xdg_toplevel_set_title(toplevel_, title.toUtf8().constData());
}

void WaylandToplevel::Configure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {
    // The size is the output's, which the Qt window has already taken from
    // its screen; the surface's configure follows.
}

void WaylandToplevel::SurfaceConfigure(void* data, xdg_surface* s, std::uint32_t serial) {
    auto* t = static_cast<WaylandToplevel*>(data);
    xdg_surface_ack_configure(s, serial);
    t->configured_ = true;
    if (t->onConfigured_) t->onConfigured_();
}

void WaylandToplevel::Close(void* data, xdg_toplevel*) {
    auto* t = static_cast<WaylandToplevel*>(data);
    if (t->window_) QWindowSystemInterface::handleCloseEvent(t->window_);
}

}  // namespace pendara::native
