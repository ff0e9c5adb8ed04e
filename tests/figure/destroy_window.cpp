// Another program that destroys a window of this one, as a broken window
// manager or a tool such as xkill's cousins may: XDestroyWindow on the ID.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: destroy_window WINDOW-ID\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "destroy_window: no display\n");
        return 1;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    if (xcb_generic_error_t* e = xcb_request_check(c, xcb_destroy_window_checked(c, window))) {
        std::fprintf(stderr, "destroy_window: X error %d\n", e->error_code);
        std::free(e);
        xcb_disconnect(c);
        return 1;
    }
    xcb_disconnect(c);
    return 0;
}
