#pragma once
// What a screen reader (AT-SPI on Linux) learns of the toolkit's own
// widgets, where Qt's own answer would mislead: a window is a frame (not
// a filler), an option button drawn as a push button is a radio button, a
// picture is a graphic, a rectangle shape is no control at all, and a
// window's drawing is a graphic of its own under the window. Only the
// toolkit sees this header.

class QWidget;

namespace pendara::toolkit {

enum class AccessibleRole { Window, Graphic, RadioButton, Decoration };

// Read by the accessibility factory that the first call installs.
void SetAccessibleRole(QWidget* widget, AccessibleRole role);

}  // namespace pendara::toolkit
