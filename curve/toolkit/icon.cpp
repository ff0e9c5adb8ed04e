#include "curve/toolkit/icon.h"

#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace pendara::toolkit {

// The sizes drawn when the program is built (icongen): Qt's raster engine
// fills a large image's spans on threads of its own and waits for them,
// for good where no thread can be made (at a memory limit), so the program
// draws none of them itself.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        // Read as the PNG they are: left to find their format, Qt loads
        // every image plugin it has to ask each of them first.
        QImageReader reader(QStringLiteral(":/pendara/icon/pendara-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

}  // namespace pendara::toolkit
