#pragma once
// The program's icon: 32 x 32 in 16 colours, a light grey square crossed by a
// red horizontal and a red vertical axis, with a blue Lissajous figure.

#include <QIcon>
#include <QImage>
#include <QString>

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

}  // namespace pendara::toolkit
