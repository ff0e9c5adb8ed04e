#include "curve/toolkit/icon.h"

#include <QPixmap>
#include <QString>

namespace pendara::toolkit {

// The sizes drawn when the program is built (icongen): Qt's raster engine
// fills a large image's spans on threads of its own and waits for them,
// for good where no thread can be made (at a memory limit), so the program
// draws none of them itself.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap(QStringLiteral(":/pendara/icon/pendara-%1.png").arg(size)));
    return icon;
}

}  // namespace pendara::toolkit
