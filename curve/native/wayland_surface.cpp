/*
 * Puts frames on a wl_surface from shared-memory buffers that the program draws into directly. A
 * surface is found for a Qt window or given by the caller, and wl_shm is bound for it in a round
 * trip. For each frame take() gives a buffer that is not busy, the caller fills it, and commit()
 * attaches it and marks it busy until its release event is dispatched. The frame callback arrives
 * on the surface's queue instead and runs the caller's function.
 */
#include "curve/native/wayland_surface.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace pendara::native {

namespace {

// Three at most: one the compositor shows, one it may still read, one to
// draw into.
constexpr std::size_t kMostBuffers = 3;

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* shm = static_cast<wl_shm**>(data);
    // The first wl_shm is bound and others are passed over. Version 1 has every request used here.
    if (!*shm && std::strcmp(interface, wl_shm_interface.name) == 0)
        *shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemoved};

}  // namespace

// The mapping's length is worked out again from the size and has to match createBuffer(): 1920 by
// 1080 at four bytes a dot is 8294400.
void WaylandSurface::Destroy(Buffer& b) {
    wl_buffer_destroy(b.buffer);
    munmap(b.pixels, static_cast<std::size_t>(b.size.width()) * b.size.height() * 4);
}

const wl_buffer_listener WaylandSurface::kBufferListener = {WaylandSurface::Released};
const wl_callback_listener WaylandSurface::kFrameListener = {WaylandSurface::FrameDone};

std::unique_ptr<WaylandSurface> WaylandSurface::Of(QWindow* window, std::function<void()> frameDone) {
    if (!window || !window->handle() || !qGuiApp) return nullptr;
    // Checked before the resources are asked for, because other platforms use the same names for
    // other types: on xcb "display" is an X11 Display, which the cast below would take for a
    // wl_display.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return nullptr;
    auto* display = static_cast<wl_display*>(native->nativeResourceForWindow("display", window));
    auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
    return On(display, surface, std::move(frameDone));
}

std::unique_ptr<WaylandSurface> WaylandSurface::On(wl_display* display, wl_surface* surface,
                                                   std::function<void()> frameDone) {
    if (!display || !surface) return nullptr;
    std::unique_ptr<WaylandSurface> s(new WaylandSurface);
    s->display_ = display;
    s->surface_ = surface;
    s->frameDone_ = std::move(frameDone);
    // The shared-memory global bound on a queue of its own: its round trip
    // and the buffers' release events stay out of Qt's dispatch.
    s->queue_ = wl_display_create_queue(display);
    // Through the wrapper the registry is on the queue from its creation, so no other thread's
    // dispatch can take its first events. What is made from it, wl_shm and then the pools and
    // buffers, inherits the queue.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), s->queue_);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(registry, &kRegistryListener, &s->shm_);
    // One round trip is enough: the globals are sent before its answer, and shm_ is bound while
    // they are dispatched.
    const int sent = wl_display_roundtrip_queue(display, s->queue_);
    wl_registry_destroy(registry);
    if (sent < 0 || !s->shm_) return nullptr;
    return s;
}

WaylandSurface::~WaylandSurface() {
    // The callback goes first, so that it cannot run on a surface object that is gone, and the
    // queue last, after the proxies on it. The display and the wl_surface are not owned here and
    // stay.
    if (frame_) wl_callback_destroy(frame_);
    for (auto& b : buffers_) Destroy(*b);
    if (shm_) wl_shm_destroy(shm_);
    if (queue_) wl_event_queue_destroy(queue_);
}

void WaylandSurface::dropIdle() {
    // Takes in releases already read, so that buffers just given back count as idle. It neither
    // reads the socket nor waits.
    wl_display_dispatch_queue_pending(display_, queue_);
    std::erase_if(buffers_, [](const std::unique_ptr<Buffer>& b) {
        if (b->busy) return false;
        Destroy(*b);
        return true;
    });
}

// The data is the Buffer itself, whose address holds because buffers_ keeps pointers: growing the
// vector does not move it.
void WaylandSurface::Released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

void WaylandSurface::FrameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto* s = static_cast<WaylandSurface*>(data);
    wl_callback_destroy(callback);
    // Cleared before frameDone_ runs, so that a commit made from there can ask for the next frame.
    s->frame_ = nullptr;
    if (s->frameDone_) s->frameDone_();
}

WaylandSurface::Buffer* WaylandSurface::createBuffer(const QSize& size) {
    const std::size_t stride = static_cast<std::size_t>(size.width()) * 4;
    const std::size_t bytes = stride * size.height();
    const int fd = memfd_create("pendara-frame", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, static_cast<off_t>(bytes)) < 0) {
        close(fd);
        return nullptr;
    }
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
    // The mapping and the copy libwayland sends keep the memory, so the descriptor is no longer
    // needed. The pool can go as early, since its buffer holds the memory.
    close(fd);
    auto b = std::make_unique<Buffer>();
    b->buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), static_cast<std::int32_t>(stride),
                                          WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    b->pixels = static_cast<std::uint32_t*>(pixels);
    b->size = size;
    wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
    buffers_.push_back(std::move(b));
    return buffers_.back().get();
}

WaylandSurface::Buffer* WaylandSurface::take(const QSize& size) {
    // The releases read for this queue (by Qt's event thread, or the
    // program's own connection).
    wl_display_dispatch_queue_pending(display_, queue_);
    // Buffers of an old size go first, so that after a resize they do not count towards
    // kMostBuffers.
    std::erase_if(buffers_, [&](const std::unique_ptr<Buffer>& b) {
        if (b->size == size) return false;
        Destroy(*b);
        return true;
    });
    for (auto& b : buffers_)
        if (!b->busy) return b.get();
    // Null tells the caller to try again after a release. A buffer handed out stays owned by
    // buffers_, and is gone after a take() of another size or a dropIdle() while it is not busy.
    if (buffers_.size() >= kMostBuffers || size.isEmpty()) return nullptr;
    return createBuffer(size);
}

// Leaves behind and allBehind as they are: keeping them right for every buffer is the caller's
// part.
void WaylandSurface::commit(Buffer& b, const std::vector<QRect>& damage, bool all, bool frame) {
    wl_surface_attach(surface_, b.buffer, 0, 0);
    // Buffer coordinates where the surface knows them; at scale 1 they are
    // the surface's own.
    const bool inBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4;
    auto damaged = [&](const QRect& r) {
        if (inBuffer)
            wl_surface_damage_buffer(surface_, r.x(), r.y(), r.width(), r.height());
        else
            wl_surface_damage(surface_, r.x(), r.y(), r.width(), r.height());
    };
    if (all) {
        damaged(QRect(QPoint(0, 0), b.size));
    } else {
        for (const QRect& r : damage) damaged(r);
    }
    // Made from the surface, the callback is on its queue (Qt's, or the
    // program's own connection's), dispatched on this thread as soon as the
    // event comes.
    if (frame && !frame_) {
        // Asked for before the commit, which is what puts the request into effect. While one
        // callback is out no second is made, so several commits can share one frameDone.
        frame_ = wl_surface_frame(surface_);
        wl_callback_add_listener(frame_, &kFrameListener, this);
    }
    wl_surface_commit(surface_);
    // In time even after the commit, because releases are dispatched only in take() and
    // dropIdle().
    b.busy = true;
    wl_display_flush(display_);
}

}  // namespace pendara::native
