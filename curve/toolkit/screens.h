#pragma once
// The screens of the display (the monitors on X11, the outputs on Wayland),
// by name, for a program that puts a window on each of them.

#include <functional>
#include <string>
#include <vector>

namespace pendara::toolkit {

// A screen: its name and its area on the desktop, in pixels.
struct ScreenArea {
    std::string name;
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const ScreenArea&) const = default;
};

// The screens, the primary first. Where several screens share a name, the
// second and later ones have " (2)", " (3)"... added.
std::vector<ScreenArea> Screens();
std::vector<std::string> ScreenNames();

// Whether a window shows on every screen its area overlaps (X11: the
// screens are parts of one desktop of pixels, and may overlap, as mirrored
// monitors do) rather than on its own screen alone (Wayland: a surface goes
// to one output).
bool WindowsSpanScreens();

// Runs the handler, through Dispatch and from the event loop, once for each
// run of changes: a screen coming or going, another primary, a shown
// full-screen form moved to another screen. One handler at a time; an
// empty one stops it.
void WhenScreensChange(std::function<void()> handler);

// The toolkit's forms: a change WhenScreensChange speaks of.
void NoteScreensChanged();

}  // namespace pendara::toolkit
