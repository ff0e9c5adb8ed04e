/* What the two Wayland floor clients share: the compositor's globals, wl_shm
 * buffers in a small pool that hands out one the compositor has released,
 * plain 32-bit drawing, and a fixed tick that lets the connection's events
 * in while it waits (a tick that falls behind is skipped, not caught up, as
 * a toolkit's timer does). */
#ifndef PENDARA_WAYLAND_FLOOR_H
#define PENDARA_WAYLAND_FLOOR_H

#include <stdbool.h>
#include <stdint.h>
#include <wayland-client.h>

#include "xdg-decoration-client.h"
#include "xdg-shell-client.h"

struct floor_globals {
    struct wl_display *display;
    struct wl_compositor *compositor;
    struct wl_shm *shm;
    struct xdg_wm_base *wm_base;
    struct zxdg_decoration_manager_v1 *decorations; /* NULL: not offered */
    int output_width, output_height;                /* the first output's mode */
};

/* Connects to $WAYLAND_DISPLAY and binds the globals; false when the
 * compositor lacks one that both clients need. */
bool floor_connect(struct floor_globals *g);

struct floor_buffer {
    struct wl_buffer *buffer;
    uint32_t *pixels; /* XRGB8888, width * height, rows without padding */
    int width, height;
    bool busy; /* attached and not yet released by the compositor */
};

#define FLOOR_POOL_SIZE 3

struct floor_pool {
    struct floor_buffer buffers[FLOOR_POOL_SIZE];
    int count;
};

/* A buffer the compositor does not hold, made anew (content undefined, *fresh
 * set) while the pool has room; NULL when all are held. */
struct floor_buffer *floor_take(struct floor_pool *pool, struct wl_shm *shm, int width, int height, bool *fresh);
void floor_pool_clear(struct floor_pool *pool);

void floor_fill(struct floor_buffer *b, int x, int y, int w, int h, uint32_t colour);
/* A 1-pixel line from (x1, y1) to (x2, y2), both ends drawn, clipped. */
void floor_line(uint32_t *pixels, int width, int height, int x1, int y1, int x2, int y2, uint32_t colour);

/* A file descriptor that becomes readable every period_ns. */
int floor_timer(long period_ns);
/* Dispatches the compositor's events until the next tick is due: 0 then, -1
 * once the connection has gone. */
int floor_wait_tick(struct wl_display *display, int timer);

#endif
