// The pixel of a colour in a visual's bits, and the display name of another
// screen of a display.
#include <gtest/gtest.h>

#include "curve/native/x11_screen.h"

namespace pendara::native::x11 {
namespace {

constexpr ColourMasks kRgb888{0xFF0000u, 0xFF00u, 0xFFu};
constexpr ColourMasks kBgr888{0xFFu, 0xFF00u, 0xFF0000u};
constexpr ColourMasks kRgb565{0xF800u, 0x07E0u, 0x001Fu};
constexpr ColourMasks kRgb555{0x7C00u, 0x03E0u, 0x001Fu};
constexpr ColourMasks kRgb101010{0x3FF00000u, 0xFFC00u, 0x3FFu};

TEST(PixelOf, EachChannelTakesTheVisualsBits) {
    struct Row {
        const char* name;
        ColourMasks masks;
        std::uint32_t rgb;
        std::uint32_t pixel;
    };
    for (const Row& row : {
             Row{"24 bits", kRgb888, 0x123456u, 0x123456u},
             Row{"24 bits, blue first", kBgr888, 0x123456u, 0x563412u},
             // 16 and 15 bits keep each channel's top bits, as the toolkit's
             // images converted for such a screen do.
             Row{"16 bits, red", kRgb565, 0xFF0000u, 0xF800u},
             Row{"16 bits, grey", kRgb565, 0x808080u, 0x8410u},
             Row{"16 bits, low bits dropped", kRgb565, 0x070307u, 0x0000u},
             Row{"15 bits, red", kRgb555, 0xFF0000u, 0x7C00u},
             // 30 bits: full stays full, and the top bits repeat below.
             Row{"30 bits, red", kRgb101010, 0xFF0000u, 0x3FF00000u},
             Row{"30 bits, green", kRgb101010, 0x00FF00u, 0x000FFC00u},
             Row{"30 bits, half red", kRgb101010, 0x800000u, 0x20200000u},
             Row{"30 bits, white", kRgb101010, 0xFFFFFFu, 0x3FFFFFFFu},
             Row{"no masks", ColourMasks{}, 0xFFFFFFu, 0u},
         })
        EXPECT_EQ(PixelOf(row.rgb, row.masks), row.pixel) << row.name;
}

TEST(DisplayWithScreen, SetsTheScreenNumberAfterTheDisplayNumber) {
    struct Row {
        const char* display;
        int screen;
        const char* named;
    };
    for (const Row& row : {
             Row{":1", 1, ":1.1"},
             Row{":1.0", 1, ":1.1"},
             Row{":0.1", 0, ":0.0"},
             Row{"localhost:10.0", 2, "localhost:10.2"},
             Row{"host.example.org:0", 1, "host.example.org:0.1"},
             Row{"unix:3", 1, "unix:3.1"},
             Row{"[::1]:0.0", 1, "[::1]:0.1"},
         })
        EXPECT_EQ(DisplayWithScreen(row.display, row.screen), row.named) << row.display;
}

}  // namespace
}  // namespace pendara::native::x11
