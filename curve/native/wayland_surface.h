#pragma once
// Buffers of the program's own on the Wayland surface that Qt made for a
// window (or on one of the program's own connection): shared-memory buffers
// drawn into directly and attached to the wl_surface, so that a tick's frame reaches the compositor without Qt's
// backing store (which copies its whole last buffer into the next one and
// clears what it paints first). Qt keeps the surface and everything else
// about the window; this only attaches, damages and commits. Only the
// Wayland painter uses it.

#include <QSize>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct wl_buffer;
struct wl_buffer_listener;
struct wl_callback;
struct wl_callback_listener;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;
class QWindow;

namespace pendara::native {

class WaylandSurface {
public:
    // The surface of the window, when it is shown on a Wayland display and
    // Qt has made one for it; none otherwise. frameDone runs, from Qt's
    // dispatch of the connection, when the compositor asks for the frame
    // after a commit.
    static std::unique_ptr<WaylandSurface> Of(QWindow* window, std::function<void()> frameDone);
    // The same on a surface of the program's own connection, dispatched by
    // the program.
    static std::unique_ptr<WaylandSurface> On(wl_display* display, wl_surface* surface,
                                              std::function<void()> frameDone);
    ~WaylandSurface();
    WaylandSurface(const WaylandSurface&) = delete;
    WaylandSurface& operator=(const WaylandSurface&) = delete;

    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint32_t* pixels = nullptr;  // XRGB8888 rows without padding
        QSize size;
        bool busy = false;  // attached, and not released by the compositor yet
        // Where the buffer differs from the window as it is now: every rect
        // listed, or all of it.
        std::vector<QRect> behind;
        bool allBehind = true;
    };

    // A buffer of that size that the compositor does not hold, made anew
    // (everything behind) while there is room for one; null when the
    // compositor holds them all. Buffers of another size go.
    Buffer* take(const QSize& size);
    const std::vector<std::unique_ptr<Buffer>>& buffers() const { return buffers_; }

    // Attaches the buffer with the damaged rects (all of it when `all`) and
    // commits; with `frame`, asks for the callback of the compositor's next
    // frame.
    void commit(Buffer& b, const std::vector<QRect>& damage, bool all, bool frame);
    // A commit is out whose frame the compositor has not asked for yet.
    bool waitingForFrame() const { return frame_ != nullptr; }
    // The buffers the compositor does not hold go.
    void dropIdle();

private:
    WaylandSurface() = default;
    Buffer* createBuffer(const QSize& size);
    static void Destroy(Buffer& b);
    static void Released(void* data, wl_buffer* buffer);
    static void FrameDone(void* data, wl_callback* callback, std::uint32_t time);
    static const wl_buffer_listener kBufferListener;
    static const wl_callback_listener kFrameListener;

    wl_display* display_ = nullptr;
    wl_surface* surface_ = nullptr;  // Qt's, or of the program's own connection
    wl_event_queue* queue_ = nullptr;  // the buffers' events, dispatched here
    wl_shm* shm_ = nullptr;
    wl_callback* frame_ = nullptr;  // on the surface's queue: its dispatch runs frameDone
    std::function<void()> frameDone_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

}  // namespace pendara::native
