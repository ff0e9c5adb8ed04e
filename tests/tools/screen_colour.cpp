// The colours of a window as the X server holds them, in the window's own
// visual on whichever screen of the display it lies.
//
//   screen_colour WINDOW X Y           prints the pixel at X, Y as RRGGBB
//   screen_colour WINDOW X Y RRGGBB    status 0 when that pixel is RRGGBB
//   screen_colour WINDOW count RRGGBB  prints how many pixels are RRGGBB
//
// WINDOW: an id (0x... or decimal) or "root" (the root of DISPLAY's screen,
// with every window shown on it). A colour "is" RRGGBB when each channel
// holds the top bits of RRGGBB's that the visual has room for: 5 of 8 on a
// 16-bit screen, all 8 (and two more) on a 30-bit one. RRGGBB printed: each
// channel's top 8 bits.
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Visual {
    std::uint32_t masks[3] = {};
    int bitsPerPixel = 0;
};

// The channel's value and its number of bits.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) { return (pixel & mask) >> std::countr_zero(mask); }

bool Holds(std::uint32_t pixel, const Visual& v, std::uint32_t rgb) {
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t want = (rgb >> (16 - 8 * i)) & 0xFF;
        const int bits = std::popcount(v.masks[i]);
        const std::uint32_t have = Channel(pixel, v.masks[i]);
        if (bits >= 8 ? (have >> (bits - 8)) != want : have != (want >> (8 - bits))) return false;
    }
    return true;
}

std::uint32_t Top8(std::uint32_t pixel, const Visual& v) {
    std::uint32_t rgb = 0;
    for (int i = 0; i < 3; ++i) {
        const int bits = std::popcount(v.masks[i]);
        const std::uint32_t have = Channel(pixel, v.masks[i]);
        rgb = (rgb << 8) | (bits >= 8 ? have >> (bits - 8) : have << (8 - bits));
    }
    return rgb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: screen_colour WINDOW X Y [RRGGBB] | WINDOW count RRGGBB\n");
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "screen_colour: no display\n");
        return 2;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int n = 0; n < screenNumber; ++n) xcb_screen_next(&screens);
    const xcb_window_t window = std::strcmp(argv[1], "root") == 0
                                    ? screens.data->root
                                    : static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!geometry || !attributes) {
        std::fprintf(stderr, "screen_colour: no window %s\n", argv[1]);
        return 2;
    }
    Visual visual;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == attributes->visual) {
                    visual.masks[0] = v.data->red_mask;
                    visual.masks[1] = v.data->green_mask;
                    visual.masks[2] = v.data->blue_mask;
                }
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == geometry->depth) visual.bitsPerPixel = f.data->bits_per_pixel;
    if (visual.masks[0] == 0 || (visual.bitsPerPixel != 16 && visual.bitsPerPixel != 32)) {
        std::fprintf(stderr, "screen_colour: the window's visual is not a true-colour one of 16 or 32 bits a pixel\n");
        return 2;
    }

    const bool count = std::strcmp(argv[2], "count") == 0;
    const int x = count ? 0 : std::atoi(argv[2]), y = count ? 0 : std::atoi(argv[3]);
    const int width = count ? geometry->width : 1, height = count ? geometry->height : 1;
    const char* wanted = count ? argv[3] : (argc > 4 ? argv[4] : nullptr);
    const std::uint32_t rgb = wanted ? static_cast<std::uint32_t>(std::strtoul(wanted, nullptr, 16)) : 0;
    long matching = 0;
    std::uint32_t first = 0;
    // In bands of rows: one request holds at most the server's limit.
    const int rowsPerRequest = std::max(1, int(xcb_get_maximum_request_length(c) * 4 / 2 / (width * 4)));
    for (int top = 0; top < height; top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, height - top);
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y + top), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(rows), ~0u),
            nullptr);
        if (!image) {
            std::fprintf(stderr, "screen_colour: the server gave no image of the window\n");
            return 2;
        }
        const std::uint8_t* data = xcb_get_image_data(image);
        const int bytes = visual.bitsPerPixel / 8;
        const int stride = xcb_get_image_data_length(image) / rows;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < width; ++column) {
                const std::uint8_t* p = data + row * stride + column * bytes;
                std::uint32_t pixel = 0;
                for (int b = 0; b < bytes; ++b) {
                    const int shift = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST ? 8 * b : 8 * (bytes - 1 - b);
                    pixel |= std::uint32_t(p[b]) << shift;
                }
                if (top == 0 && row == 0 && column == 0) first = pixel;
                if (wanted && Holds(pixel, visual, rgb)) ++matching;
            }
        std::free(image);
    }
    if (count) {
        std::printf("%ld\n", matching);
        return 0;
    }
    std::printf("%06x\n", Top8(first, visual));
    return wanted && matching == 0 ? 1 : 0;
}
