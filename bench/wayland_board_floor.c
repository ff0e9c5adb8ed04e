/* The least a Wayland client can do for the drawing board's tick: a
 * 554 x 526 window, the compositor asked to draw its title bar (server-side
 * decorations, as the board gets). Every 3 ms one more segment of the figure
 * goes into an image that keeps the drawing and the four moving lines take
 * their new places; the compositor is sent at most one commit per frame it
 * asks for (frame callbacks), carrying every change since the last: a free
 * buffer is brought up to date by copying from the image only what changed
 * since that buffer was last shown, the lines drawn over it, the changed
 * rectangles damaged, and the title set once with the newest m, n and θ.
 * No toolkit. It runs until it is killed or the compositor goes.
 * Usage: wayland_board_floor [M N] (5 and 6 unless given). */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "wayland_floor.h"

enum { kWidth = 554, kHeight = 526 }; /* 8310 x 7890 twips at 96 dpi */
static const long kPeriodNs = 3000000;
static const double kStep = 0.5;
static double multiplier_m = 5, multiplier_n = 6;
static const uint32_t kWhite = 0xFFFFFF, kBlue = 0x0000FF, kPurple = 0x800080;

/* The board's user units: x from -1200 to 4000, y from 1200 down to -4000. */
static int px(double x) { return (int)lround((x + 1200) / 5200 * kWidth); }
static int py(double y) { return (int)lround((1200 - y) / 5200 * kHeight); }

struct rect {
    int x, y, w, h;
};
struct segment {
    int x1, y1, x2, y2;
};

/* The pixels a 1-pixel segment may touch, with a pixel to spare. */
static struct rect around(struct segment s) {
    const int x = s.x1 < s.x2 ? s.x1 : s.x2, y = s.y1 < s.y2 ? s.y1 : s.y2;
    return (struct rect){x - 1, y - 1, abs(s.x2 - s.x1) + 3, abs(s.y2 - s.y1) + 3};
}

static struct rect clipped(struct rect r) {
    int x2 = r.x + r.w, y2 = r.y + r.h;
    if (r.x < 0) r.x = 0;
    if (r.y < 0) r.y = 0;
    if (x2 > kWidth) x2 = kWidth;
    if (y2 > kHeight) y2 = kHeight;
    r.w = x2 > r.x ? x2 - r.x : 0;
    r.h = y2 > r.y ? y2 - r.y : 0;
    return r;
}

/* A list of rectangles that gives up and stands for the whole window once
 * it is full. */
enum { kMaxRects = 64 };
struct region {
    struct rect r[kMaxRects];
    int n;
    bool whole;
};
static void region_add(struct region *g, struct rect r) {
    r = clipped(r);
    if (r.w == 0 || r.h == 0 || g->whole) return;
    if (g->n == kMaxRects) {
        g->whole = true;
        return;
    }
    g->r[g->n++] = r;
}
static void region_add_all(struct region *g, const struct region *from) {
    if (from->whole) g->whole = true;
    for (int i = 0; i < from->n; ++i) region_add(g, from->r[i]);
}

static uint32_t drawing[kWidth * kHeight]; /* the figure so far, on white */

static void copy_from_drawing(struct floor_buffer *b, struct rect r) {
    for (int row = r.y; row < r.y + r.h; ++row)
        memcpy(b->pixels + row * kWidth + r.x, drawing + row * kWidth + r.x, (size_t)r.w * 4);
}

struct board {
    struct floor_globals g;
    struct wl_surface *surface;
    struct xdg_toplevel *toplevel;
    bool configured, closed;

    struct floor_pool pool;
    struct region stale[FLOOR_POOL_SIZE]; /* per buffer: where it differs from what was last shown */

    struct segment lines[4], shown_lines[4]; /* now, and as last committed */
    struct region changed;                   /* since the last commit, lines aside */
    bool dirty;
    char title[160], shown_title[160];
    struct wl_callback *frame; /* the frame callback asked for; NULL: none pending */
};

static void commit(struct board *b);

static void frame_done(void *data, struct wl_callback *callback, uint32_t time) {
    (void)time;
    struct board *b = data;
    wl_callback_destroy(callback);
    b->frame = NULL;
    if (b->dirty) commit(b);
}
static const struct wl_callback_listener frame_listener = {.done = frame_done};

/* Everything since the last commit, in one. Waits for a frame callback, and
 * for a free buffer: what cannot go now goes with the next. */
static void commit(struct board *b) {
    bool fresh;
    struct floor_buffer *buffer = floor_take(&b->pool, b->g.shm, kWidth, kHeight, &fresh);
    if (!buffer) return;
    const int index = (int)(buffer - b->pool.buffers);

    struct region damage = b->changed;
    for (int i = 0; i < 4; ++i) {
        region_add(&damage, around(b->shown_lines[i]));
        region_add(&damage, around(b->lines[i]));
    }
    struct region *stale = &b->stale[index];
    if (fresh) stale->whole = true;
    region_add_all(stale, &damage);
    if (stale->whole) {
        memcpy(buffer->pixels, drawing, sizeof drawing);
    } else {
        for (int i = 0; i < stale->n; ++i) copy_from_drawing(buffer, stale->r[i]);
    }
    *stale = (struct region){0};
    for (int i = 0; i < b->pool.count; ++i)
        if (i != index) region_add_all(&b->stale[i], &damage);
    for (int i = 0; i < 4; ++i)
        floor_line(buffer->pixels, kWidth, kHeight, b->lines[i].x1, b->lines[i].y1, b->lines[i].x2, b->lines[i].y2,
                   kPurple);

    if (damage.whole || fresh) {
        wl_surface_damage_buffer(b->surface, 0, 0, kWidth, kHeight);
    } else {
        for (int i = 0; i < damage.n; ++i)
            wl_surface_damage_buffer(b->surface, damage.r[i].x, damage.r[i].y, damage.r[i].w, damage.r[i].h);
    }
    if (strcmp(b->title, b->shown_title) != 0) {
        xdg_toplevel_set_title(b->toplevel, b->title);
        strcpy(b->shown_title, b->title);
    }
    b->frame = wl_surface_frame(b->surface);
    wl_callback_add_listener(b->frame, &frame_listener, b);
    wl_surface_attach(b->surface, buffer->buffer, 0, 0);
    wl_surface_commit(b->surface);
    buffer->busy = true;
    memcpy(b->shown_lines, b->lines, sizeof b->lines);
    b->changed = (struct region){0};
    b->dirty = false;
}

static void surface_configure(void *data, struct xdg_surface *xdg_surface, uint32_t serial) {
    struct board *b = data;
    xdg_surface_ack_configure(xdg_surface, serial);
    b->configured = true;
}
static const struct xdg_surface_listener surface_listener = {.configure = surface_configure};

static void toplevel_configure(void *data, struct xdg_toplevel *t, int32_t width, int32_t height,
                               struct wl_array *states) {
    (void)data, (void)t, (void)width, (void)height, (void)states; /* the board keeps its size */
}
static void toplevel_close(void *data, struct xdg_toplevel *t) {
    (void)t;
    ((struct board *)data)->closed = true;
}
static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

static void set_title(struct board *b, double theta) {
    snprintf(b->title, sizeof b->title, "X = Cos  %.15gθ     Y = Sin  %.7gθ%33sθ= %.3f", multiplier_m, multiplier_n, "", theta);
}

int main(int argc, char **argv) {
    if (argc == 3) multiplier_m = atof(argv[1]), multiplier_n = atof(argv[2]);
    static struct board b;
    if (!floor_connect(&b.g)) return 1;
    b.surface = wl_compositor_create_surface(b.g.compositor);
    struct xdg_surface *xdg_surface = xdg_wm_base_get_xdg_surface(b.g.wm_base, b.surface);
    xdg_surface_add_listener(xdg_surface, &surface_listener, &b);
    b.toplevel = xdg_surface_get_toplevel(xdg_surface);
    xdg_toplevel_add_listener(b.toplevel, &toplevel_listener, &b);
    xdg_toplevel_set_app_id(b.toplevel, "wayland_board_floor");
    set_title(&b, 0);
    xdg_toplevel_set_title(b.toplevel, b.title);
    strcpy(b.shown_title, b.title);
    /* A window of one size only, which the compositor floats as it does the board. */
    xdg_toplevel_set_min_size(b.toplevel, kWidth, kHeight);
    xdg_toplevel_set_max_size(b.toplevel, kWidth, kHeight);
    if (b.g.decorations) {
        struct zxdg_toplevel_decoration_v1 *decoration =
            zxdg_decoration_manager_v1_get_toplevel_decoration(b.g.decorations, b.toplevel);
        zxdg_toplevel_decoration_v1_set_mode(decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    wl_surface_commit(b.surface);
    while (!b.configured)
        if (wl_display_dispatch(b.g.display) < 0) return 0;

    for (int i = 0; i < kWidth * kHeight; ++i) drawing[i] = kWhite;
    b.changed.whole = true;
    b.dirty = true;
    commit(&b);

    const int timer = floor_timer(kPeriodNs);
    if (timer < 0) return 1;
    const double k = 3.14159265358979323846 / 180; /* radians a degree */
    int lastX = px(1200), lastY = py(-200);
    double theta = 0;
    while (!b.closed && floor_wait_tick(b.g.display, timer) == 0) {
        const double a = theta * k;
        const int x = px(200 + 1000 * cos(a * multiplier_m)), y = py(-200 + 1000 * sin(a * multiplier_n));
        floor_line(drawing, kWidth, kHeight, lastX, lastY, x, y, kBlue);
        region_add(&b.changed, around((struct segment){lastX, lastY, x, y}));
        lastX = x, lastY = y;
        const int tipYx = px(2800 + 1000 * cos(a * multiplier_n)), tipYy = py(-200 + 1000 * sin(a * multiplier_n));
        const int tipXx = px(200 + 1000 * cos(a * multiplier_m)), tipXy = py(-2800 + 1000 * sin(a * multiplier_m));
        b.lines[0] = (struct segment){px(2800), py(-200), tipYx, tipYy};
        b.lines[1] = (struct segment){tipYx, tipYy, 0, tipYy};
        b.lines[2] = (struct segment){px(200), py(-2800), tipXx, tipXy};
        b.lines[3] = (struct segment){tipXx, tipXy, tipXx, 0};
        theta += kStep;
        set_title(&b, theta);
        b.dirty = true;
        if (!b.frame) commit(&b);
    }
    return 0;
}
