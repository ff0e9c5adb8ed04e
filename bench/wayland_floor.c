/*
 * Connects to a Wayland compositor, hands out shared-memory pixel buffers, draws into them on the
 * CPU and handles the connection's events while waiting for a timer. The registry callbacks fill
 * floor_globals, whose shm floor_take then needs to make buffers. A buffer's busy flag joins the
 * two sides: the caller sets it after attaching, and buffer_release clears it during event
 * dispatch. A client must therefore keep dispatching, as floor_wait_tick does, or the pool runs
 * out of free buffers.
 */
#define _GNU_SOURCE
#include "wayland_floor.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wchar.h>

static void wm_base_ping(void *data, struct xdg_wm_base *wm_base, uint32_t serial) {
    (void)data;
    xdg_wm_base_pong(wm_base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {.ping = wm_base_ping};

static void output_geometry(void *data, struct wl_output *o, int32_t x, int32_t y, int32_t pw, int32_t ph,
                            int32_t subpixel, const char *make, const char *model, int32_t transform) {
    (void)data, (void)o, (void)x, (void)y, (void)pw, (void)ph, (void)subpixel, (void)make, (void)model,
        (void)transform;
}
static void output_mode(void *data, struct wl_output *o, uint32_t flags, int32_t width, int32_t height,
                        int32_t refresh) {
    (void)o, (void)refresh;
    struct floor_globals *g = data;
    if (flags & WL_OUTPUT_MODE_CURRENT) g->output_width = width, g->output_height = height;
}
static void output_done(void *data, struct wl_output *o) { (void)data, (void)o; }
static void output_scale(void *data, struct wl_output *o, int32_t factor) { (void)data, (void)o, (void)factor; }
static const struct wl_output_listener output_listener = {
    .geometry = output_geometry, .mode = output_mode, .done = output_done, .scale = output_scale};

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version) {
    struct floor_globals *g = data;
    if (strcmp(interface, wl_compositor_interface.name) == 0) {
        g->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    } else if (strcmp(interface, wl_shm_interface.name) == 0) {
        g->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        g->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(g->wm_base, &wm_base_listener, NULL);
    } else if (strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
        g->decorations = wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1);
    } else if (strcmp(interface, wl_output_interface.name) == 0 && g->output_width == 0) {
        /* Capped at 2 because later versions of wl_output add events that output_listener has no
           handler for, and libwayland aborts on an event whose handler is null. */
        struct wl_output *output = wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? version : 2);
        wl_output_add_listener(output, &output_listener, g);
    }
}
static void global_remove(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registry_listener = {.global = global, .global_remove = global_remove};

bool floor_connect(struct floor_globals *g) {
    /* The callbacks and the final check rely on these zeroes: a global never announced stays NULL,
       and output_width 0 means no mode is known yet. */
    memset(g, 0, sizeof *g);
    g->display = wl_display_connect(NULL);
    if (!g->display) return false;
    struct wl_registry *registry = wl_display_get_registry(g->display);
    wl_registry_add_listener(registry, &registry_listener, g);
    /* The globals, then the events of the outputs bound. */
    if (wl_display_roundtrip(g->display) < 0 || wl_display_roundtrip(g->display) < 0) return false;
    return g->compositor && g->shm && g->wm_base;
}

static void buffer_release(void *data, struct wl_buffer *buffer) {
    (void)buffer;
    struct floor_buffer *b = data;
    b->busy = false;
}
static const struct wl_buffer_listener buffer_listener = {.release = buffer_release};

static bool buffer_create(struct floor_buffer *b, struct wl_shm *shm, int width, int height) {
    const size_t stride = (size_t)width * 4, size = stride * (size_t)height;
    const int fd = memfd_create("pendara-floor", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, (off_t)size) < 0) {
        close(fd);
        return false;
    }
    void *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, (int32_t)size);
    b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, (int32_t)stride, WL_SHM_FORMAT_XRGB8888);
    /* The buffer keeps the pool's memory alive on the compositor's side and the mapping outlives
       the descriptor, so both can go at once. */
    wl_shm_pool_destroy(pool);
    close(fd);
    /* The listener holds b itself, so the floor_buffer must stay at this address for as long as
       the wl_buffer exists. */
    wl_buffer_add_listener(b->buffer, &buffer_listener, b);
    b->pixels = pixels;
    b->width = width;
    b->height = height;
    b->busy = false;
    return true;
}

/* A free buffer comes back with its old pixels and size; width and height count only when one is
   made. A caller changing size must call floor_pool_clear first. Two calls without setting busy in
   between return the same buffer. */
struct floor_buffer *floor_take(struct floor_pool *pool, struct wl_shm *shm, int width, int height, bool *fresh) {
    *fresh = false;
    for (int i = 0; i < pool->count; ++i)
        if (!pool->buffers[i].busy) return &pool->buffers[i];
    if (pool->count == FLOOR_POOL_SIZE || !buffer_create(&pool->buffers[pool->count], shm, width, height))
        return NULL;
    *fresh = true;
    return &pool->buffers[pool->count++];
}

void floor_pool_clear(struct floor_pool *pool) {
    for (int i = 0; i < pool->count; ++i) {
        struct floor_buffer *b = &pool->buffers[i];
        wl_buffer_destroy(b->buffer);
        munmap(b->pixels, (size_t)b->width * (size_t)b->height * 4);
    }
    pool->count = 0;
}

void floor_fill(struct floor_buffer *b, int x, int y, int w, int h, uint32_t colour) {
    int x2 = x + w, y2 = y + h;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x2 > b->width) x2 = b->width;
    if (y2 > b->height) y2 = b->height;
    /* A rectangle wholly off to one side would otherwise give a negative width, which as a size_t
       is a huge count. Rows need no such test, since the loop then runs zero times. */
    if (x2 <= x) return;
    /* wmemset: the C library's fastest 32-bit fill, about four times a plain
     * loop's pace here; a wchar_t is 32 bits on Linux. */
    _Static_assert(sizeof(wchar_t) == sizeof(uint32_t), "a wchar_t is a pixel");
    for (int row = y; row < y2; ++row)
        wmemset((wchar_t *)(b->pixels + (size_t)row * (size_t)b->width + x), (wchar_t)colour, (size_t)(x2 - x));
}

/* Bresenham's algorithm with one error term for both axes. From (0, 0) to (2, 1), dx is 2, dy -1
   and err 1: the first step moves both axes, to (1, 1), the second only x, to (2, 1). Clipping is
   per pixel, so off-screen stretches are still walked. */
void floor_line(uint32_t *pixels, int width, int height, int x1, int y1, int x2, int y2, uint32_t colour) {
    const int dx = abs(x2 - x1), dy = -abs(y2 - y1), sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (x1 >= 0 && x1 < width && y1 >= 0 && y1 < height) pixels[(size_t)y1 * (size_t)width + (size_t)x1] = colour;
        if (x1 == x2 && y1 == y2) return;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
}

int floor_timer(long period_ns) {
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (fd < 0) return -1;
    /* 20000000 ns becomes 0 s and 20000000 ns, as tv_nsec must stay below one second. A period of
       0 would leave the timer disarmed and no tick would come. */
    const struct timespec period = {period_ns / 1000000000L, period_ns % 1000000000L};
    const struct itimerspec spec = {.it_interval = period, .it_value = period};
    if (timerfd_settime(fd, 0, &spec, NULL) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int floor_wait_tick(struct wl_display *display, int timer) {
    for (;;) {
        /* wl_display_prepare_read refuses while events are still queued, so they are dispatched
           first; otherwise poll could sleep on work already received. Once it succeeds, each way
           onward must either read the events or cancel the read. */
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) return -1;
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return -1;
        }
        struct pollfd fds[2] = {{.fd = wl_display_get_fd(display), .events = POLLIN},
                                {.fd = timer, .events = POLLIN}};
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(display);
            if (errno == EINTR) continue;
            return -1;
        }
        /* Any flag counts here, not just POLLIN, so that a hangup also reaches
           wl_display_read_events and ends the wait with -1. */
        if (fds[0].revents) {
            if (wl_display_read_events(display) < 0) return -1;
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0) return -1;
        if (fds[1].revents & POLLIN) {
            uint64_t expirations; /* more than one: the ticks missed are skipped */
            /* Reading resets the expiry count; without it the timer would stay readable and the
               next call would return at once. */
            if (read(timer, &expirations, sizeof expirations) < 0 && errno != EAGAIN) return -1;
            return 0;
        }
    }
}
