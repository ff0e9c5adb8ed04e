#pragma once
// The screens and visuals of an X display as native's own units need them:
// which screen a window lies on, whether its visual can show the windows'
// colours, and the pixel of a colour in it. A display may have several
// screens, each with its own root, visuals and depth; nothing here takes the
// first one for granted. Only native's units include this header.

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pendara::native::x11 {

// Where a visual's red, green and blue bits lie in a pixel.
struct ColourMasks {
    std::uint32_t red = 0, green = 0, blue = 0;
    bool operator==(const ColourMasks&) const = default;
};

// The pixel of the colour rgb (0xRRGGBB) in a true-colour visual with these
// masks. Each channel is cut to the visual's bits, or widened by repeating
// its bits, as the toolkit converts its images for such a visual, so that a
// colour the server paints matches the same colour the toolkit paints.
std::uint32_t PixelOf(std::uint32_t rgb, const ColourMasks& masks);

// The screen whose root is `root`, and its number; null when none is.
const xcb_screen_t* ScreenOfRoot(const xcb_setup_t* setup, xcb_window_t root, int* number = nullptr);
const xcb_screen_t* ScreenNumber(const xcb_setup_t* setup, int number);
// The visual `id` among the screen's, and its depth; null when the screen
// has no such visual.
const xcb_visualtype_t* VisualOf(const xcb_screen_t* screen, xcb_visualid_t id, std::uint8_t* depth = nullptr);

// What keeps the windows from being drawn on the screen `name` (a display
// name such as ":0.1"), whose default visual is the toolkit's: a message's
// words, "" when nothing does. The toolkit draws in true colour only; on a
// colour-map visual its own painting fails, and with a DirectColor one every
// colour comes out as the server's colour map has it.
std::string ScreenProblem(const xcb_screen_t* screen, std::string_view name);

// The screen of the display that the toolkit opens its windows on (the
// default screen of its connection).
int ProgramScreen(xcb_connection_t* connection, void* xlibDisplay);

// The display name `display` (as DISPLAY holds it) with its screen number
// set to `screen`: ":1" and ":1.0" give ":1.1" for screen 1.
std::string DisplayWithScreen(std::string_view display, int screen);

}  // namespace pendara::native::x11
