#pragma once
// How a Wayland compositor shows an output: its mode's pixels per logical
// pixel. Where that scale is fractional (1.25, 1.5) Qt 6.4 draws the
// output's windows at the next whole ratio (2) and the compositor shrinks
// them, so that a line one dot wide loses some of its dots. Only the toolkit
// layer sees this header.

class QScreen;

namespace pendara::native {

// The output's scale (1.5 for a 1920 × 1080 output shown as 1280 × 720); 0
// where it is not known (no Wayland display, an output that gives no mode).
// Asked of the compositor once for each size the screen takes.
double WaylandOutputScale(const QScreen* screen);

}  // namespace pendara::native
