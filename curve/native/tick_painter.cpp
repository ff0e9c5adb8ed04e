/*
 * Picks the painter by window system: WaylandPainter takes all the window's parts, while
 * DirectPainter, used everywhere else, gets the lines, dots and background without the image.
 */
#include "curve/native/tick_painter.h"

#include "curve/native/direct_painter.h"
#include "curve/native/wayland_painter.h"
#include "curve/native/window_system.h"

namespace pendara::native {

std::unique_ptr<TickPainter> TickPainter::For(QWidget& window, PaintedWindow parts) {
    if (OnWayland()) return std::make_unique<WaylandPainter>(window, std::move(parts));
    return std::make_unique<DirectPainter>(window, std::move(parts.lines), std::move(parts.dotsOf),
                                           std::move(parts.background));
}

}  // namespace pendara::native
