#pragma once
// A window whose background the window system paints: on X11 the window's
// background pixel is set and the server clears the window to it, so that a
// change of colour costs no image transfer at all. Only the toolkit layer
// sees this header.

#include <QColor>
#include <QRegion>

#include <cstdint>

class QWidget;

namespace pendara::native {

// Whether the window system can paint window backgrounds (X11).
bool SystemBackgroundAvailable();

// Sets the background of the window w to c and has the window system clear
// the window to it outside `keep` (the controls, which paint themselves).
// False where it cannot (no X11, the window not created yet); the caller
// then repaints.
bool PaintSystemBackground(QWidget* w, const QColor& c, const QRegion& keep);

// The size in pixels of a window of the display, another program's too;
// empty where it cannot be had.
QSize NativeWindowSize(std::uintptr_t window);

// The root window of the screen the program's windows open on; 0 without
// X11.
std::uintptr_t RootWindow();

}  // namespace pendara::native
