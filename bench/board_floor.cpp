// The least an X client can do for the drawing board's tick: every 3 ms one
// more segment of the figure (into the window and into a pixmap that keeps
// the drawing), the four moving lines taken down by copying back what lies
// under them and drawn at their new places, and the title set (WM_NAME and
// _NET_WM_NAME); one flush. No toolkit. It runs until it is killed.
// Usage: board_floor [M N] (5 and 6 unless given).
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "floor_clock.h"

namespace {

constexpr int kWidth = 554, kHeight = 526;  // 8310 x 7890 twips at 96 dpi
constexpr long kPeriodNs = 3'000'000;
constexpr double kStep = 0.5;

// The board's user units: x from -1200 to 4000, y from 1200 down to -4000.
std::int16_t Px(double x) { return std::int16_t(std::lround((x + 1200) / 5200 * kWidth)); }
std::int16_t Py(double y) { return std::int16_t(std::lround((1200 - y) / 5200 * kHeight)); }

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

xcb_rectangle_t Around(const xcb_segment_t& s) {
    const int x = std::min(s.x1, s.x2), y = std::min(s.y1, s.y2);
    return {std::int16_t(x - 1), std::int16_t(y - 1), std::uint16_t(std::abs(s.x2 - s.x1) + 3),
            std::uint16_t(std::abs(s.y2 - s.y1) + 3)};
}

std::uint32_t Gc(xcb_connection_t* c, xcb_drawable_t d, std::uint32_t colour) {
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t values[] = {colour, 0};
    xcb_create_gc(c, gc, d, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    return gc;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mText = argc == 3 ? argv[1] : "5";
    const char* nText = argc == 3 ? argv[2] : "6";
    const double m = std::atof(mText), n = std::atof(nText);
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
    const xcb_screen_t* screen = it.data;
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING"), netName = Atom(c, "_NET_WM_NAME");

    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 600, 300, kWidth, kHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(c, window);

    // The drawing that persists: white, kept in a pixmap.
    const xcb_pixmap_t drawing = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, drawing, window, kWidth, kHeight);
    const xcb_gcontext_t white = Gc(c, window, 0xFFFFFF), blue = Gc(c, window, 0x0000FF),
                         purple = Gc(c, window, 0x800080);
    const xcb_rectangle_t all{0, 0, kWidth, kHeight};
    xcb_poly_fill_rectangle(c, drawing, white, 1, &all);
    xcb_copy_area(c, drawing, window, white, 0, 0, 0, 0, kWidth, kHeight);
    xcb_flush(c);

    const double k = std::numbers::pi / 180;
    xcb_point_t last{Px(1200), Py(-200)};
    xcb_segment_t lines[4] = {};
    double theta = 0;
    floorclient::Clock clock(kPeriodNs);
    for (;;) {
        clock.wait();
        if (!floorclient::Drain(c)) return 0;
        const double a = theta * k;
        const xcb_point_t next{Px(200 + 1000 * std::cos(a * m)), Py(-200 + 1000 * std::sin(a * n))};
        const xcb_point_t segment[] = {last, next};
        xcb_poly_line(c, XCB_COORD_MODE_ORIGIN, drawing, blue, 2, segment);
        xcb_poly_line(c, XCB_COORD_MODE_ORIGIN, window, blue, 2, segment);
        last = next;
        for (const xcb_segment_t& s : lines) {
            const xcb_rectangle_t r = Around(s);
            xcb_copy_area(c, drawing, window, white, r.x, r.y, r.x, r.y, r.width, r.height);
        }
        const xcb_point_t tipY{Px(2800 + 1000 * std::cos(a * n)), Py(-200 + 1000 * std::sin(a * n))};
        const xcb_point_t tipX{Px(200 + 1000 * std::cos(a * m)), Py(-2800 + 1000 * std::sin(a * m))};
        lines[0] = {Px(2800), Py(-200), tipY.x, tipY.y};
        lines[1] = {tipY.x, tipY.y, 0, tipY.y};
        lines[2] = {Px(200), Py(-2800), tipX.x, tipX.y};
        lines[3] = {tipX.x, tipX.y, tipX.x, 0};
        xcb_poly_segment(c, window, purple, 4, lines);
        theta += kStep;
        char title[160];
        const int length =
            std::snprintf(title, sizeof title, "X = Cos  %sθ     Y = Sin  %sθ%33sθ= %.3f", mText, nText, "", theta);
        for (xcb_atom_t property : {xcb_atom_t(XCB_ATOM_WM_NAME), netName})
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, utf8, 8, std::uint32_t(length), title);
        xcb_flush(c);
    }
}
