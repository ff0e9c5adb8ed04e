#pragma once
// A fullscreen window of the program's own on a Wayland compositor, in Qt's
// window's place: a surface with the xdg-shell role on the program's own
// connection, fullscreen on the output of the Qt window's screen, with its
// title and app id. Its input goes to the Qt window as the compositor's
// input to Qt's own surface would; the compositor's request to close it
// too. Nothing is drawn here: the Wayland painter draws into its surface.

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWindow>

#include <functional>
#include <memory>

struct wl_array;
struct wl_display;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;

namespace pendara::native {

class WaylandConnection;

class WaylandToplevel {
public:
    // A fullscreen window standing for `window` on its screen's output; none
    // where the program's own connection cannot be made, or where the
    // compositor does not say which of several outputs is the screen's.
    // `configured` runs
    // whenever the compositor has configured the window anew (it may be
    // drawn, at the size it has now).
    static std::unique_ptr<WaylandToplevel> For(QWindow* window, std::function<void()> configured);
    ~WaylandToplevel();
    WaylandToplevel(const WaylandToplevel&) = delete;
    WaylandToplevel& operator=(const WaylandToplevel&) = delete;

    wl_display* display() const;
    wl_surface* surface() const { return surface_; }
    QWindow* window() const { return window_; }
    // The compositor has configured it: a buffer may be attached.
    bool configured() const { return configured_; }
    void setTitle(const QString& title);

private:
    WaylandToplevel() = default;
    static void SurfaceConfigure(void* data, xdg_surface* s, std::uint32_t serial);
    static void Configure(void* data, xdg_toplevel* t, std::int32_t width, std::int32_t height, wl_array* states);
    static void Close(void* data, xdg_toplevel* t);

    WaylandConnection* connection_ = nullptr;
    QPointer<QWindow> window_;
    std::function<void()> onConfigured_;
    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    QString title_;
    bool configured_ = false;
};

}  // namespace pendara::native
