#pragma once
// Whether the X display can show the programs' windows, asked before any of
// them shows. The toolkit draws in true colour only: on an 8-bit colour-map
// screen its own painting crashes. A window of another program to draw into
// must show what is drawn in it, on a screen that can.

#include <cstdint>
#include <string>

namespace pendara::native {

// What keeps the program from drawing on the screen its windows open on, in
// the words of a message; "" when nothing does, and where its windows are
// not X11 ones.
std::string DisplayProblem();

// A window of another program (a screen-saver host's), asked about on a
// connection of its own to the display `display` names (null: DISPLAY),
// before the toolkit opens that display.
struct ForeignWindowCheck {
    std::string problem;  // "" when it can be drawn into
    // The display name of the window's screen where that is not the one
    // named; empty otherwise.
    std::string display;
};
ForeignWindowCheck CheckForeignWindow(std::uint32_t window, const char* display = nullptr);

}  // namespace pendara::native
