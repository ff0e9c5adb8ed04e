#pragma once
// Where the mouse pointer is on the screen, in pixels, for a caller that asks
// on every tick. On X11 asking the server is a round trip; while the pointer
// is over one of the program's windows its own motion events say the same,
// so the position is taken from them, and asked of the server only when no
// window of the program has it, and at least twice a second in any case (a
// pointer grabbed by another program sends its motion there).

#include <QPoint>

namespace pendara::native {

QPoint PointerPosition();

}  // namespace pendara::native
