// The least an X client can do for the saver's tick: every 20 ms a new
// background pixel on a window that covers the screen, the window cleared to
// it by the server, and one copy that puts the 412 x 412 square at its next
// place; one flush. No toolkit. It runs until it is killed.
#include <xcb/xcb.h>

#include <cstdint>

#include "floor_clock.h"

namespace {

constexpr int kSquare = 412;  // 6180 twips at 96 dpi
constexpr int kStepX = 3;     // 45 twips a tick
constexpr int kStepY = 2;     // 30 twips a tick
constexpr long kPeriodNs = 20'000'000;

// A walk round the colour wheel, two steps a tick.
std::uint32_t Hue(int k) {
    const int h = k % 1530, f = k % 255;
    int r = 255, g = 0, b = 0;
    if (h < 255) r = 255, g = f, b = 0;
    else if (h < 510) r = 254 - f, g = 255, b = 0;
    else if (h < 765) r = 0, g = 255, b = f;
    else if (h < 1020) r = 0, g = 254 - f, b = 255;
    else if (h < 1275) r = f, g = 0, b = 255;
    else r = 255, g = 0, b = 254 - f;
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

}  // namespace

int main() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
    const xcb_screen_t* screen = it.data;
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;

    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, std::uint16_t(width),
                      std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, window);

    // The square: black with a white diagonal, made once.
    const xcb_pixmap_t square = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, square, window, kSquare, kSquare);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t black[] = {screen->black_pixel, 0};
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, black);
    const xcb_rectangle_t all{0, 0, kSquare, kSquare};
    xcb_poly_fill_rectangle(c, square, gc, 1, &all);
    const std::uint32_t white = screen->white_pixel;
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &white);
    const xcb_point_t diagonal[] = {{0, 0}, {kSquare - 1, kSquare - 1}};
    xcb_poly_line(c, XCB_COORD_MODE_ORIGIN, square, gc, 2, diagonal);
    xcb_flush(c);

    floorclient::Clock clock(kPeriodNs);
    int x = 64, y = 24, dx = kStepX, dy = kStepY, hue = 0;
    for (;;) {
        clock.wait();
        if (!floorclient::Drain(c)) return 0;
        x += dx;
        y += dy;
        if (x < 0 || x + kSquare > width) dx = -dx;
        if (y < 0 || y + kSquare > height) dy = -dy;
        hue = (hue + 2) % 1550;
        const std::uint32_t pixel = Hue(hue);
        xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(c, 0, window, 0, 0, 0, 0);
        xcb_copy_area(c, square, window, gc, 0, 0, std::int16_t(x), std::int16_t(y), kSquare, kSquare);
        xcb_flush(c);
    }
}
