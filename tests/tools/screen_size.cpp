// Changes the size of the X screen through RandR, as a user's xrandr -s
// would on real hardware: the first output's CRTC gets a mode of that size
// (made here when the server has none, as Xvfb has only the size it started
// with) and the screen takes its size. Xvfb cannot grow beyond the size it
// started with; start it large and shrink it first.
//
//   screen_size WIDTHxHEIGHT
//
// Exit 0 when the screen has that size, 1 when RandR refused, 2 on a bad
// argument.
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <class Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

bool Failed(xcb_connection_t* c, xcb_void_cookie_t cookie, const char* what) {
    if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
        std::fprintf(stderr, "screen_size: %s refused (error %d)\n", what, e->error_code);
        std::free(e);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0;
    if (argc != 2 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 ||
        width > 32767 || height > 32767) {
        std::fprintf(stderr, "usage: screen_size WIDTHxHEIGHT\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "screen_size: no display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    std::free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
    const Freed<xcb_randr_get_screen_resources_reply_t> resources{
        xcb_randr_get_screen_resources_reply(c, xcb_randr_get_screen_resources(c, screen->root), nullptr)};
    if (!resources || xcb_randr_get_screen_resources_outputs_length(resources.reply) == 0) {
        std::fprintf(stderr, "screen_size: no RandR output\n");
        return 1;
    }
    const xcb_randr_output_t output = xcb_randr_get_screen_resources_outputs(resources.reply)[0];
    const Freed<xcb_randr_get_output_info_reply_t> info{
        xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, resources->config_timestamp), nullptr)};
    if (!info || info->crtc == XCB_NONE) {
        std::fprintf(stderr, "screen_size: the output has no CRTC\n");
        return 1;
    }

    // A mode of the size among the server's, or a new one on the output.
    xcb_randr_mode_t mode = XCB_NONE;
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_modes(resources.reply);
    for (int i = 0; i < xcb_randr_get_screen_resources_modes_length(resources.reply); ++i)
        if (modes[i].width == width && modes[i].height == height) mode = modes[i].id;
    if (mode == XCB_NONE) {
        const std::string name = std::to_string(width) + "x" + std::to_string(height);
        xcb_randr_mode_info_t m{};
        m.width = static_cast<std::uint16_t>(width);
        m.height = static_cast<std::uint16_t>(height);
        m.hsync_start = m.hsync_end = m.htotal = m.width;
        m.vsync_start = m.vsync_end = m.vtotal = m.height;
        m.dot_clock = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 60u;
        m.name_len = static_cast<std::uint16_t>(name.size());
        const Freed<xcb_randr_create_mode_reply_t> made{xcb_randr_create_mode_reply(
            c, xcb_randr_create_mode(c, screen->root, m, static_cast<std::uint32_t>(name.size()), name.c_str()),
            nullptr)};
        if (!made) {
            std::fprintf(stderr, "screen_size: the server made no mode %s\n", name.c_str());
            return 1;
        }
        mode = made->mode;
        if (Failed(c, xcb_randr_add_output_mode_checked(c, output, mode), "adding the mode")) return 1;
    }

    // The screen at least as large as the CRTC at every step: grown first,
    // the CRTC set, then the screen at its new size.
    const Freed<xcb_randr_get_crtc_info_reply_t> crtc{
        xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, info->crtc, resources->config_timestamp), nullptr)};
    if (!crtc) return 1;
    // Millimetres at 96 dots an inch, so that the screen's resolution stays.
    auto mm = [](int pixels) { return static_cast<std::uint32_t>(pixels * 254 / 960); };
    const int largerWidth = std::max<int>(width, screen->width_in_pixels);
    const int largerHeight = std::max<int>(height, screen->height_in_pixels);
    if (Failed(c,
               xcb_randr_set_screen_size_checked(c, screen->root, static_cast<std::uint16_t>(largerWidth),
                                                 static_cast<std::uint16_t>(largerHeight), mm(largerWidth),
                                                 mm(largerHeight)),
               "growing the screen"))
        return 1;
    const Freed<xcb_randr_set_crtc_config_reply_t> set{xcb_randr_set_crtc_config_reply(
        c,
        xcb_randr_set_crtc_config(c, info->crtc, XCB_CURRENT_TIME, resources->config_timestamp, 0, 0, mode,
                                  XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
        nullptr)};
    if (!set || set->status != XCB_RANDR_SET_CONFIG_SUCCESS) {
        std::fprintf(stderr, "screen_size: the CRTC took no mode of %dx%d\n", width, height);
        return 1;
    }
    if (Failed(c,
               xcb_randr_set_screen_size_checked(c, screen->root, static_cast<std::uint16_t>(width),
                                                 static_cast<std::uint16_t>(height), mm(width), mm(height)),
               "sizing the screen"))
        return 1;
    xcb_disconnect(c);
    return 0;
}
