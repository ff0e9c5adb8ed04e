#pragma once
// The program's icon: 32 x 32 in 16 colours, a light grey square crossed by a
// red horizontal and a red vertical axis, with a blue Lissajous figure.

#include <QIcon>
#include <QImage>
#include <QString>

class QWidget;

namespace pendara::toolkit {

// The icon drawn at size x size pixels (32 is the design size; below 24
// its figure is a plainer one, which reads at 16 pixels).
QImage ProgramIconImage(int size = 32);
// The icon at the design size as scalable vector graphics, for the icon
// theme's scalable folder.
QString ProgramIconSvg();
// The icon at the sizes a window's icon comes in, as they were drawn when
// the program was built.
QIcon ProgramIcon();
// Gives the shown window the program's icon once it is on the screen, unless
// it has an icon of its own by then: reading the six sizes (and on X11
// handing them to the server) held the first window back by a millisecond
// or more. On X11 the icon follows the mapping at once; on Wayland, where a
// window is on the screen only with its first frame, it follows that frame.
void GiveProgramIconOnceShown(QWidget& window);

}  // namespace pendara::toolkit
