#pragma once
// A line control's one-dot line as the raster stroker draws it, level and
// upright lines as the run of dots they are: the same dots (every dot from
// end to end, both ends included) for a fraction of the cost. Only the
// toolkit layer sees this header.

#include <QLine>
#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <vector>

#include "curve/drawing/aliased_polyline.h"

namespace pendara::toolkit {

inline void DrawControlLine(QPainter& p, const QPointF& a, const QPointF& b) {
    const bool whole = a.x() == std::floor(a.x()) && a.y() == std::floor(a.y()) && b.x() == std::floor(b.x()) &&
                       b.y() == std::floor(b.y());
    if (whole && (a.x() == b.x() || a.y() == b.y()) && p.deviceTransform().type() == QTransform::TxNone &&
        !p.testRenderHint(QPainter::Antialiasing)) {
        const QPoint from(int(std::min(a.x(), b.x())), int(std::min(a.y(), b.y())));
        const QPoint to(int(std::max(a.x(), b.x())), int(std::max(a.y(), b.y())));
        p.fillRect(QRect(from, to), p.pen().color());
        return;
    }
    p.drawLine(a, b);
}

// The dots DrawControlLine sets for a line between whole dots of a device of
// ratio 1, found without drawing it, in place of what `out` held.
inline void ControlLineDots(const QLine& l, std::vector<QPoint>& out) {
    thread_local std::vector<drawing::DeviceDot> dots;
    drawing::LineDots({l.x1(), l.y1()}, {l.x2(), l.y2()}, dots);
    out.resize(dots.size());
    for (std::size_t i = 0; i < dots.size(); ++i) out[i] = QPoint(dots[i].x, dots[i].y);
}

}  // namespace pendara::toolkit
