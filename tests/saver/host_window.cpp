// A stand-in for a screen-saver host: opens a window on the display, prints
// its id, and keeps it open until it is killed.
//
//   host_window [--screen N] [--depth D | --input-only | --pixmap] [WIDTH HEIGHT]
//
// --screen: on screen N of the display rather than DISPLAY's own; --depth: a
// window of a visual of depth D (with a colour map of its own) rather than
// the screen's; --input-only: a window that takes input and shows nothing;
// --pixmap: a pixmap in place of a window.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_visualtype_t* VisualOfDepth(const xcb_screen_t* screen, int depth) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        if (d.data->depth == depth)
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return v.data;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    int screenNumber = -1, depth = 0;
    bool inputOnly = false, pixmap = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc) {
            screenNumber = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc) {
            depth = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--input-only") == 0) {
            inputOnly = true;
        } else if (std::strcmp(argv[i], "--pixmap") == 0) {
            pixmap = true;
        } else {
            std::fprintf(stderr, "host_window: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const int width = i < argc ? std::atoi(argv[i]) : 640;
    const int height = i + 1 < argc ? std::atoi(argv[i + 1]) : 480;
    int defaultScreen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &defaultScreen);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "host_window: no display\n");
        return 1;
    }
    if (screenNumber < 0) screenNumber = defaultScreen;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int n = 0; n < screenNumber && it.rem; ++n) xcb_screen_next(&it);
    if (!it.rem) {
        std::fprintf(stderr, "host_window: no screen %d\n", screenNumber);
        return 1;
    }
    const xcb_screen_t* screen = it.data;
    const auto w = static_cast<std::uint16_t>(width), h = static_cast<std::uint16_t>(height);
    const std::uint32_t id = xcb_generate_id(c);
    xcb_void_cookie_t made{};
    if (pixmap) {
        made = xcb_create_pixmap_checked(c, screen->root_depth, id, screen->root, w, h);
    } else if (inputOnly) {
        made = xcb_create_window_checked(c, 0, id, screen->root, 0, 0, w, h, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          0, nullptr);
    } else if (depth != 0) {
        const xcb_visualtype_t* visual = VisualOfDepth(screen, depth);
        if (!visual) {
            std::fprintf(stderr, "host_window: no TrueColor visual of depth %d\n", depth);
            return 1;
        }
        // Another visual than the parent's needs a colour map and a border
        // pixel of its own.
        const xcb_colormap_t colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual->visual_id);
        const std::uint32_t values[] = {0, 0, colormap};
        made = xcb_create_window_checked(c, static_cast<std::uint8_t>(depth), id, screen->root, 0, 0, w, h, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, visual->visual_id,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
    } else {
        const std::uint32_t values[] = {screen->black_pixel};
        made = xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, id, screen->root, 0, 0, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
    }
    if (xcb_generic_error_t* error = xcb_request_check(c, made)) {
        std::fprintf(stderr, "host_window: the server refused it (error %d)\n", error->error_code);
        return 1;
    }
    if (!pixmap) xcb_map_window(c, id);
    xcb_flush(c);
    std::printf("0x%x\n", id);
    std::fflush(stdout);
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) std::free(e);
    return 0;
}
