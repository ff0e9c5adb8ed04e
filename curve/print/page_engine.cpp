#include "curve/print/page_engine.h"

#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <optional>

#include "curve/print/page_dots.h"

namespace pendara::print {

bool PageEngine::begin(QPaintDevice*) {
    page_.BeginPage();
    return true;
}

QPainter* PageEngine::target() const {
    QPainter& t = page_.Target();
    return t.isActive() ? &t : nullptr;
}

void PageEngine::updateState(const QPaintEngineState& state) {
    QPainter* t = target();
    if (!t) return;
    const DirtyFlags flags = state.state();
    if (flags & DirtyPen) t->setPen(state.pen());
    if (flags & DirtyBrush) t->setBrush(state.brush());
    if (flags & DirtyBrushOrigin) t->setBrushOrigin(state.brushOrigin());
    if (flags & DirtyFont) t->setFont(state.font());
    if (flags & DirtyBackground) t->setBackground(state.backgroundBrush());
    if (flags & DirtyBackgroundMode) t->setBackgroundMode(state.backgroundMode());
    if (flags & DirtyTransform) t->setTransform(state.transform());
    if (flags & DirtyHints) t->setRenderHints(state.renderHints(), true);
    if (flags & DirtyOpacity) t->setOpacity(state.opacity());
    if (flags & DirtyClipEnabled) t->setClipping(state.isClipEnabled());
    if (flags & DirtyClipRegion) t->setClipRegion(state.clipRegion(), state.clipOperation());
    if (flags & DirtyClipPath) t->setClipPath(state.clipPath(), state.clipOperation());
}

void PageEngine::drawLines(const QLine* lines, int count) {
    if (QPainter* t = target()) t->drawLines(lines, count);
}
void PageEngine::drawLines(const QLineF* lines, int count) {
    if (QPainter* t = target()) t->drawLines(lines, count);
}
void PageEngine::drawPoints(const QPoint* points, int count) {
    if (QPainter* t = target()) t->drawPoints(points, count);
}
void PageEngine::drawPoints(const QPointF* points, int count) {
    if (QPainter* t = target()) t->drawPoints(points, count);
}

void PageEngine::drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) {
    QPainter* t = target();
    if (!t) return;
    if (mode != PolylineMode) {
        t->drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        return;
    }
    if (count > kVectorPointLimit && t->transform().isIdentity() && t->pen().isCosmetic()) {
        drawAsImage(points, count);
        return;
    }
    t->drawPolyline(points, count);
}

void PageEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
    QPainter* t = target();
    if (!t) return;
    if (mode == PolylineMode)
        t->drawPolyline(points, count);
    else
        t->drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
}

void PageEngine::drawRects(const QRect* rects, int count) {
    if (QPainter* t = target()) t->drawRects(rects, count);
}
void PageEngine::drawRects(const QRectF* rects, int count) {
    if (QPainter* t = target()) t->drawRects(rects, count);
}
void PageEngine::drawEllipse(const QRect& r) {
    if (QPainter* t = target()) t->drawEllipse(r);
}
void PageEngine::drawEllipse(const QRectF& r) {
    if (QPainter* t = target()) t->drawEllipse(r);
}
void PageEngine::drawPath(const QPainterPath& path) {
    if (QPainter* t = target()) t->drawPath(path);
}
void PageEngine::drawTextItem(const QPointF& p, const QTextItem& item) {
    if (QPainter* t = target()) t->drawTextItem(p, item);
}
void PageEngine::drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) {
    if (QPainter* t = target()) t->drawPixmap(r, pm, sr);
}
void PageEngine::drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) {
    if (QPainter* t = target()) t->drawImage(r, image, sr, flags);
}
void PageEngine::drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& p) {
    if (QPainter* t = target()) t->drawTiledPixmap(r, pm, p);
}

// A polyline drawn point by point that grew long: its dots go on the page as
// a long figure's do, as the mask or as its distinct segments.
void PageEngine::drawAsImage(const QPoint* points, int count) {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int i = 0; i < count; ++i) {
        left = std::min(left, points[i].x());
        right = std::max(right, points[i].x());
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
    }
    const QRect box = QRect(QPoint(left, top), QPoint(right, bottom)).intersected(QRect(QPoint(0, 0), page_.Setup().dots));
    if (box.isEmpty()) return;
    QPainter& t = page_.Target();
    PageDots dots(t, box, t.pen().color().rgba());
    dots.Begin(drawing::DeviceDot{points[0].x(), points[0].y()}, drawing::DeviceDot{}, std::nullopt);
    for (int i = 1; i < count; ++i) dots.LineTo(drawing::DeviceDot{points[i].x(), points[i].y()});
    dots.Finish();
}

}  // namespace pendara::print
