#pragma once
// What the window system lets a program do with its own windows. On X11 a
// program places, sizes and stacks its windows itself; on Wayland the
// compositor does all of that, and a client sees no pointer outside its
// own surfaces.

namespace pendara::native {

// True when the program's windows are Wayland surfaces.
bool OnWayland();

}  // namespace pendara::native
