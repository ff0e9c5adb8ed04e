#include "curve/toolkit/icon.h"

#include <QPainter>
#include <QPolygonF>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace pendara::toolkit {
namespace {

// The 16-colour palette's light grey, red, blue and dark grey.
const QColor kLightGrey(192, 192, 192), kRed(255, 0, 0), kBlue(0, 0, 255), kDarkGrey(128, 128, 128);

// Below this size the figure is the plainest closed one, x = cos(t),
// y = sin(2t): at 16 pixels the design's figure fills the square with blue.
constexpr int kPlainFigureBelow = 24;

// The figure's points in the design's 32 x 32 units: x = cos(3t),
// y = sin(2t), a closed figure that fills the square, or the plain one.
QPolygonF Figure(bool plain) {
    QPolygonF figure;
    const int xTurns = plain ? 1 : 3, yTurns = 2;
    for (int i = 0; i <= 360; i += 3) {
        const double t = i * 3.141592654 / 180;
        figure << QPointF(16 + 12 * std::cos(xTurns * t), 16 - 12 * std::sin(yTurns * t));
    }
    return figure;
}

}  // namespace

QImage ProgramIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const double s = size / 32.0;
    const double pen = std::max(1.0, s);
    p.fillRect(QRectF(1 * s, 1 * s, 30 * s, 30 * s), kLightGrey);
    p.setPen(QPen(kDarkGrey, pen));
    p.drawRect(QRectF(1 * s, 1 * s, 30 * s - 1, 30 * s - 1));
    p.setPen(QPen(kRed, pen));
    p.drawLine(QPointF(2 * s, 16 * s), QPointF(30 * s, 16 * s));
    p.drawLine(QPointF(16 * s, 2 * s), QPointF(16 * s, 30 * s));
    QPolygonF figure = Figure(size < kPlainFigureBelow);
    for (QPointF& point : figure) point *= s;
    p.setRenderHint(QPainter::Antialiasing, size > 32);
    p.setPen(QPen(kBlue, pen));
    p.drawPolyline(figure);
    return image;
}

QString ProgramIconSvg() {
    QString svg;
    QTextStream out(&svg);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">\n"
        << "  <rect x=\"1.5\" y=\"1.5\" width=\"29\" height=\"29\" fill=\"" << kLightGrey.name() << "\" stroke=\""
        << kDarkGrey.name() << "\"/>\n"
        << "  <path d=\"M2 16.5H30M16.5 2V30\" stroke=\"" << kRed.name() << "\"/>\n"
        << "  <polyline fill=\"none\" stroke=\"" << kBlue.name() << "\" stroke-linejoin=\"round\" points=\"";
    const QPolygonF figure = Figure(false);
    for (qsizetype i = 0; i < figure.size(); ++i)
        out << (i ? " " : "") << QString::number(figure[i].x() + 0.5, 'f', 2) << ','
            << QString::number(figure[i].y() + 0.5, 'f', 2);
    out << "\"/>\n</svg>\n";
    return svg;
}

}  // namespace pendara::toolkit
