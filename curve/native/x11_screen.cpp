/*
 * Looks up screens and visuals in the setup data the X server sent at connection, turns RGB
 * colours into pixels, and edits display names. It keeps no state and asks the server nothing. The
 * pointers handed out lead into the setup data, so they last only as long as the connection.
 * ScreenProblem finds a screen's root visual through VisualOf and words its complaint with
 * ClassName.
 */
#include "curve/native/x11_screen.h"

#include <X11/Xlib.h>

#include <bit>
#include <cstdlib>

namespace pendara::native::x11 {
namespace {

// An 8-bit channel in `mask`'s bits.
std::uint32_t Channel(std::uint32_t value8, std::uint32_t mask) {
    // For a mask of 0, countr_zero gives 32, and shifting a 32-bit value by that much is
    // undefined.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    std::uint32_t scaled = 0;
    if (bits <= 8) {
        // Five bits of 0xFF are 0xFF >> 3 = 0x1F, which a mask of 0xF800 then moves up by 11 to
        // 0xF800.
        scaled = value8 >> (8 - bits);
    } else {
        // 10 bits of 0xAB are 0xAB << 2 | 0xAB >> 6: the top bits repeat
        // below, so that 0xFF becomes all ones.
        int have = 0;
        std::uint64_t wide = 0;
        // For ten bits, 0xAB goes in twice: wide is 0xABAB, have is 16, and the shift by 6 leaves
        // 0x2AE.
        while (have < bits) {
            wide = (wide << 8) | value8;
            have += 8;
        }
        scaled = static_cast<std::uint32_t>(wide >> (have - bits));
    }
    return (scaled << shift) & mask;
}

const char* ClassName(std::uint8_t c) {
    switch (c) {
    case XCB_VISUAL_CLASS_STATIC_GRAY: return "StaticGray";
    case XCB_VISUAL_CLASS_GRAY_SCALE: return "GrayScale";
    case XCB_VISUAL_CLASS_STATIC_COLOR: return "StaticColor";
    case XCB_VISUAL_CLASS_PSEUDO_COLOR: return "PseudoColor";
    case XCB_VISUAL_CLASS_TRUE_COLOR: return "TrueColor";
    case XCB_VISUAL_CLASS_DIRECT_COLOR: return "DirectColor";
    }
    return "unknown";
}

}  // namespace

std::uint32_t PixelOf(std::uint32_t rgb, const ColourMasks& masks) {
    return Channel((rgb >> 16) & 0xFF, masks.red) | Channel((rgb >> 8) & 0xFF, masks.green) |
           Channel(rgb & 0xFF, masks.blue);
}

const xcb_screen_t* ScreenOfRoot(const xcb_setup_t* setup, xcb_window_t root, int* number) {
    int n = 0;
    for (auto it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it), ++n) {
        // When no root matches, *number keeps the value the caller gave it.
        if (it.data->root != root) continue;
        if (number) *number = n;
        return it.data;
    }
    return nullptr;
}

const xcb_screen_t* ScreenNumber(const xcb_setup_t* setup, int number) {
    int n = 0;
    for (auto it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it), ++n)
        if (n == number) return it.data;
    return nullptr;
}

const xcb_visualtype_t* VisualOf(const xcb_screen_t* screen, xcb_visualid_t id, std::uint8_t* depth) {
    if (!screen) return nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id != id) continue;
            // Written only on a match, so a caller's initial depth survives a failed search.
            if (depth) *depth = d.data->depth;
            return v.data;
        }
    return nullptr;
}

// The shallowest TrueColor screen the windows are drawn on: 15 bits, five
// to a colour.
constexpr int kLeastDepth = 15;

std::string ScreenProblem(const xcb_screen_t* screen, std::string_view name) {
    std::uint8_t depth = 0;
    // A null screen passes 0 as the id, but VisualOf returns null before looking at it, and the
    // message then says "unknown".
    const xcb_visualtype_t* visual = VisualOf(screen, screen ? screen->root_visual : 0, &depth);
    if (visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && depth >= kLeastDepth) return {};
    const std::string what = visual ? std::to_string(depth) + "-bit " + ClassName(visual->_class) : "unknown";
    return "cannot draw its windows on screen " + std::string(name) + ", whose colours are " + what +
           ": use a TrueColor display of depth " + std::to_string(kLeastDepth) + " or more";
}

int ProgramScreen(xcb_connection_t*, void* xlibDisplay) {
    if (xlibDisplay) return DefaultScreen(static_cast<Display*>(xlibDisplay));
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    const char* name = std::getenv("DISPLAY");
    // On success xcb allocates the host name, which is the caller's to free. Without DISPLAY the
    // answer stays screen 0.
    if (name && xcb_parse_display(name, &host, &display, &screen)) std::free(host);
    return screen;
}

std::string DisplayWithScreen(std::string_view display, int screen) {
    // The dot is looked for after the last colon, so dots in a host name stay: "a.b:1.0" with
    // screen 2 gives "a.b:1.2". With no dot there, substr takes the whole name.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return std::string(display);
    const std::size_t dot = display.find('.', colon);
    return std::string(display.substr(0, dot)) + "." + std::to_string(screen);
}

}  // namespace pendara::native::x11
