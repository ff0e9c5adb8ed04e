/* The least a Wayland client can do for the saver's tick: a fullscreen
 * window whose every 20 ms is a new frame of the output's size in shared
 * memory (the compositor has no window background to clear for us), filled
 * with the next background colour and the 412 x 412 black square, with its
 * diagonal, at its next place; the whole surface damaged and committed. Two
 * buffers take turns, the one the compositor has released reused. No
 * toolkit. It runs until it is killed or the compositor goes. */
#include <stdlib.h>

#include "wayland_floor.h"

enum { kSquare = 412, kStepX = 3, kStepY = 2 };
static const long kPeriodNs = 20000000;

/* A walk round the colour wheel, two steps a tick. */
static uint32_t hue_colour(int k) {
    const int h = k % 1530, f = k % 255;
    int r = 255, g = 0, b = 0;
    if (h < 255) r = 255, g = f, b = 0;
    else if (h < 510) r = 254 - f, g = 255, b = 0;
    else if (h < 765) r = 0, g = 255, b = f;
    else if (h < 1020) r = 0, g = 254 - f, b = 255;
    else if (h < 1275) r = f, g = 0, b = 255;
    else r = 255, g = 0, b = 254 - f;
    return (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

struct window {
    struct xdg_surface *xdg_surface;
    int width, height; /* as the compositor last configured it; 0: its choice */
    bool configured, closed;
};

static void surface_configure(void *data, struct xdg_surface *xdg_surface, uint32_t serial) {
    struct window *w = data;
    xdg_surface_ack_configure(xdg_surface, serial);
    w->configured = true;
}
static const struct xdg_surface_listener surface_listener = {.configure = surface_configure};

static void toplevel_configure(void *data, struct xdg_toplevel *t, int32_t width, int32_t height,
                               struct wl_array *states) {
    (void)t, (void)states;
    struct window *w = data;
    w->width = width;
    w->height = height;
}
static void toplevel_close(void *data, struct xdg_toplevel *t) {
    (void)t;
    ((struct window *)data)->closed = true;
}
static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

int main(void) {
    struct floor_globals g;
    if (!floor_connect(&g)) return 1;
    struct wl_surface *surface = wl_compositor_create_surface(g.compositor);
    struct window w = {0};
    w.xdg_surface = xdg_wm_base_get_xdg_surface(g.wm_base, surface);
    xdg_surface_add_listener(w.xdg_surface, &surface_listener, &w);
    struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(w.xdg_surface);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, &w);
    xdg_toplevel_set_title(toplevel, "wayland_saver_floor");
    xdg_toplevel_set_app_id(toplevel, "wayland_saver_floor");
    xdg_toplevel_set_fullscreen(toplevel, NULL);
    wl_surface_commit(surface);
    while (!w.configured)
        if (wl_display_dispatch(g.display) < 0) return 0;

    const int timer = floor_timer(kPeriodNs);
    if (timer < 0) return 1;
    struct floor_pool pool = {0};
    int width = 0, height = 0;
    int x = 64, y = 24, dx = kStepX, dy = kStepY, hue = 0;
    while (!w.closed && floor_wait_tick(g.display, timer) == 0) {
        const int wantWidth = w.width > 0 ? w.width : g.output_width;
        const int wantHeight = w.height > 0 ? w.height : g.output_height;
        if (wantWidth != width || wantHeight != height) {
            floor_pool_clear(&pool);
            width = wantWidth;
            height = wantHeight;
        }
        x += dx;
        y += dy;
        if (x < 0 || x + kSquare > width) dx = -dx;
        if (y < 0 || y + kSquare > height) dy = -dy;
        hue = (hue + 2) % 1550;

        bool fresh;
        struct floor_buffer *b = floor_take(&pool, g.shm, width, height, &fresh);
        if (!b) continue; /* every buffer still held: this tick is skipped */
        floor_fill(b, 0, 0, width, height, hue_colour(hue));
        floor_fill(b, x, y, kSquare, kSquare, 0);
        floor_line(b->pixels, width, height, x, y, x + kSquare - 1, y + kSquare - 1, 0xFFFFFF);
        wl_surface_attach(surface, b->buffer, 0, 0);
        wl_surface_damage_buffer(surface, 0, 0, width, height);
        wl_surface_commit(surface);
        b->busy = true;
    }
    return 0;
}
