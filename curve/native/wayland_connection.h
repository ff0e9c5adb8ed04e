#pragma once
// A connection of the program's own to the Wayland compositor, beside Qt's,
// for the windows it draws whole by itself (WaylandToplevel). Qt reads its
// connection on two threads of its own, which both wake at every event the
// compositor sends and then wake the main thread: at a buffer's release
// each frame, that costs a window as much as a third more than drawing it.
// This connection is read and dispatched on the main thread alone, from its
// event loop. Only the Wayland painter's windows use it.

#include <QString>

#include <memory>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_surface;
struct xdg_wm_base;
class QSocketNotifier;

namespace pendara::native {

class WaylandSeat;
class WaylandToplevel;

class WaylandConnection {
public:
    // The program's own connection, made at the first call; null where none
    // can be made (no compositor, one without the globals a window needs) or
    // once it broke.
    static WaylandConnection* Get();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    wl_compositor* compositor() const { return compositor_; }
    xdg_wm_base* wmBase() const { return wmBase_; }
    // The output of that name (Qt's screen name); null where the compositor
    // names none so.
    wl_output* output(const QString& name) const;

    // The windows on it, for the seat's input.
    void add(WaylandToplevel* t) { toplevels_.push_back(t); }
    void remove(WaylandToplevel* t);
    WaylandToplevel* toplevelOf(const wl_surface* surface) const;

    // Reads and dispatches what the compositor sent; sends what is queued.
    void dispatch();
    void flush();

private:
    struct Output {
        wl_output* proxy = nullptr;
        std::uint32_t name = 0;  // the global's
        QString outputName;
    };
    WaylandConnection() = default;
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemoved(void* data, wl_registry* registry, std::uint32_t name);
    static void OutputName(void* data, wl_output* output, const char* name);
    void broke();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::unique_ptr<WaylandSeat> seat_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<WaylandToplevel*> toplevels_;
    bool broken_ = false;
};

}  // namespace pendara::native
