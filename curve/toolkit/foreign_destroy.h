#pragma once
// A window of the program that another program destroys (XDestroyWindow on
// X11) counts as closed: its Unload runs, and with it that of every window
// it owns, so that the modal waits on them end and the window that opened it
// takes input again. A window shown inside another
// program's window (ShowEmbedded) that goes with it ends the program with
// status 1 and a message, as a lost display does. Only the toolkit layer
// sees this header.

namespace pendara::toolkit {

// Starts watching the window system for such windows; once per application
// object, later calls do nothing. Does nothing where windows cannot be
// destroyed from outside (offscreen, Wayland).
void WatchForeignDestroy();

}  // namespace pendara::toolkit
