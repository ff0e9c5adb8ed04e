#pragma once
// A window whose background the window system paints: on X11 the window's
// background pixel is set and the server clears the window to it, so that a
// change of colour costs no image transfer at all. Only the toolkit layer
// sees this header.

#include <QColor>
#include <QPoint>

class QWidget;

namespace pendara::tk {

// Whether the window system can paint window backgrounds (X11).
bool SystemBackgroundAvailable();

// Sets the background of the window w to c and has the window system clear
// the window (its native children excepted) to it. False where it cannot
// (no X11, the window not created yet); the caller then repaints.
bool PaintSystemBackground(QWidget* w, const QColor& c);

// Moves the native child window w to pos (pixels in its parent) on the
// window system's side: the server shifts its pixels and paints the
// uncovered background, and nothing is painted again. Qt learns the new
// place from the window system's notification. False where it cannot (no
// X11, w not a native window); the caller then moves the widget itself.
bool MoveNativeChild(QWidget* w, const QPoint& pos);

}  // namespace pendara::tk
