#include "curve/toolkit/icon.h"

#include <QPainter>
#include <QPolygonF>
#include <cmath>

namespace pendara::toolkit {

QImage ProgramIconImage(int size) {
    // The 16-colour palette's light grey, red, blue and dark grey.
    const QColor lightGrey(192, 192, 192), red(255, 0, 0), blue(0, 0, 255), darkGrey(128, 128, 128);
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const double s = size / 32.0;
    p.fillRect(QRectF(1 * s, 1 * s, 30 * s, 30 * s), lightGrey);
    p.setPen(QPen(darkGrey, std::max(1.0, s)));
    p.drawRect(QRectF(1 * s, 1 * s, 30 * s - 1, 30 * s - 1));
    p.setPen(QPen(red, std::max(1.0, s)));
    p.drawLine(QPointF(2 * s, 16 * s), QPointF(30 * s, 16 * s));
    p.drawLine(QPointF(16 * s, 2 * s), QPointF(16 * s, 30 * s));
    // x = cos(3t), y = sin(2t): a closed figure that fills the square.
    QPolygonF figure;
    for (int i = 0; i <= 360; i += 3) {
        const double t = i * 3.141592654 / 180;
        figure << QPointF(16 * s + 12 * s * std::cos(3 * t), 16 * s - 12 * s * std::sin(2 * t));
    }
    p.setRenderHint(QPainter::Antialiasing, size > 32);
    p.setPen(QPen(blue, std::max(1.0, s)));
    p.drawPolyline(figure);
    return image;
}

}  // namespace pendara::toolkit
