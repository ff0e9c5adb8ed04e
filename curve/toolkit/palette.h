#pragma once
// The colours a window shows. A window whose background the design leaves
// to the system follows the desktop's palette whole: its background, its
// texts and its controls (a dark or high-contrast theme included). A window
// whose design fixes its own background (the white board, the white print
// confirmation) keeps the light palette whole, since the texts and lines
// that the design leaves to the system would otherwise take a dark theme's
// light text colour on that fixed white. Only the toolkit sees this header.

#include <QColor>
#include <QPalette>

#include "curve/drawing/color.h"

namespace pendara::toolkit {

// Qt's light palette: the one every window shows where the desktop gives
// none of its own (Qt's Fusion palette, which the offscreen and plain X11
// platforms use).
QPalette LightPalette();
// Whether the desktop's palette differs from the light one (GTK's dark
// theme through Qt's GTK platform theme, KDE's colour schemes, a palette
// the program was given).
bool DesktopHasOwnPalette();
// Whether a window of this background follows the desktop's palette.
constexpr bool FollowsDesktop(drawing::Color designBackColor) { return drawing::IsSystemColor(designBackColor); }
// A design colour as a window shows it: the system's colours (button face,
// window, window text) taken from the window's palette where it follows a
// desktop palette of its own, the light palette's fixed values otherwise;
// every other colour as it is.
QColor ShownColor(drawing::Color c, const QPalette& palette, bool follows);

}  // namespace pendara::toolkit
