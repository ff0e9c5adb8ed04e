// Writes the program's icon as PNG files of the sizes the desktop's icon
// theme wants, and as pendara.svg for its scalable folder:
// icongen OUTPUT_FOLDER SIZE...
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "curve/toolkit/icon.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: icongen OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString file = folder + QStringLiteral("/pendara-%1.png").arg(size);
        if (size <= 0 || !pendara::toolkit::ProgramIconImage(size).save(file)) {
            std::fprintf(stderr, "icongen: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    QFile svg(folder + QStringLiteral("/pendara.svg"));
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        svg.write(pendara::toolkit::ProgramIconSvg().toUtf8()) < 0 || !svg.flush()) {
        std::fprintf(stderr, "icongen: cannot write %s\n", qPrintable(svg.fileName()));
        return 1;
    }
    return 0;
}
