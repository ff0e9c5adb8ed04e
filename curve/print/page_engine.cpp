/*
 * Repeats on the page's one long-lived painter what short-lived painters draw on the page device.
 * begin starts the page if need be, updateState carries changed painter state across, and the draw
 * calls are made again on that painter. State and drawing both go through forward, which drops
 * them when the page cannot be drawn on and reports a lack of memory. Only a long polyline in
 * whole dots takes another way, through PageDots.
 */
#include "curve/print/page_engine.h"

#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <new>
#include <optional>

#include "curve/print/page_dots.h"

namespace pendara::print {

// True even when the page failed to begin: the surface's painter then runs as usual, and forward
// drops what it draws.
bool PageEngine::begin(QPaintDevice*) {
    page_.BeginPage();
    return true;
}

QPainter* PageEngine::target() const { return page_.Drawing(); }

// Qt's PDF engine throws std::bad_alloc where it runs out of memory; the
// page is then lost, and says so, but the program goes on.
template <class Draw>
void PageEngine::forward(Draw draw) {
    // Asked for at each call, because running out of memory in one operation makes this null for
    // the next.
    QPainter* t = target();
    if (!t) return;
    try {
        draw(*t);
    } catch (const std::bad_alloc&) {
        page_.OutOfMemory();
    }
}

void PageEngine::updateState(const QPaintEngineState& state) {
    forward([&](QPainter& painter) {
        QPainter* t = &painter;
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen) t->setPen(state.pen());
        if (flags & DirtyBrush) t->setBrush(state.brush());
        if (flags & DirtyBrushOrigin) t->setBrushOrigin(state.brushOrigin());
        if (flags & DirtyFont) t->setFont(state.font());
        if (flags & DirtyBackground) t->setBackground(state.backgroundBrush());
        if (flags & DirtyBackgroundMode) t->setBackgroundMode(state.backgroundMode());
        // Goes before the clips below, because QPainter reads a clip region or path in the
        // coordinates of the transform set at that moment.
        if (flags & DirtyTransform) t->setTransform(state.transform());
        if (flags & DirtyHints) t->setRenderHints(state.renderHints(), true);
        if (flags & DirtyOpacity) t->setOpacity(state.opacity());
        if (flags & DirtyClipEnabled) t->setClipping(state.isClipEnabled());
        if (flags & DirtyClipRegion) t->setClipRegion(state.clipRegion(), state.clipOperation());
        if (flags & DirtyClipPath) t->setClipPath(state.clipPath(), state.clipOperation());
    });
}

void PageEngine::drawLines(const QLine* lines, int count) {
    forward([&](QPainter& t) { t.drawLines(lines, count); });
}
void PageEngine::drawLines(const QLineF* lines, int count) {
    forward([&](QPainter& t) { t.drawLines(lines, count); });
}
void PageEngine::drawPoints(const QPoint* points, int count) {
    forward([&](QPainter& t) { t.drawPoints(points, count); });
}
void PageEngine::drawPoints(const QPointF* points, int count) {
    forward([&](QPainter& t) { t.drawPoints(points, count); });
}

// PageDots takes only a colour from the pen and works in device dots, so a transform, or a pen
// that would scale with one, keeps the polyline as vector lines. 100,000 points are still drawn as
// vector lines, 100,001 go to drawAsImage.
void PageEngine::drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) {
    forward([&](QPainter& t) {
        if (mode != PolylineMode)
            t.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        else if (count > kVectorPointLimit && t.transform().isIdentity() && t.pen().isCosmetic())
            drawAsImage(t, points, count);
        else
            t.drawPolyline(points, count);
    });
}

// Fractional points stay vector lines however many there are, since PageDots takes whole dots.
void PageEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
    forward([&](QPainter& t) {
        if (mode == PolylineMode)
            t.drawPolyline(points, count);
        else
            t.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    });
}

void PageEngine::drawRects(const QRect* rects, int count) {
    forward([&](QPainter& t) { t.drawRects(rects, count); });
}
void PageEngine::drawRects(const QRectF* rects, int count) {
    forward([&](QPainter& t) { t.drawRects(rects, count); });
}
void PageEngine::drawEllipse(const QRect& r) {
    forward([&](QPainter& t) { t.drawEllipse(r); });
}
void PageEngine::drawEllipse(const QRectF& r) {
    forward([&](QPainter& t) { t.drawEllipse(r); });
}
void PageEngine::drawPath(const QPainterPath& path) {
    forward([&](QPainter& t) { t.drawPath(path); });
}
void PageEngine::drawTextItem(const QPointF& p, const QTextItem& item) {
    forward([&](QPainter& t) { t.drawTextItem(p, item); });
}
void PageEngine::drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) {
    forward([&](QPainter& t) { t.drawPixmap(r, pm, sr); });
}
void PageEngine::drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) {
    forward([&](QPainter& t) { t.drawImage(r, image, sr, flags); });
}
void PageEngine::drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& p) {
    forward([&](QPainter& t) { t.drawTiledPixmap(r, pm, p); });
}

// A polyline drawn point by point that grew long: its dots go on the page as
// a long figure's do, as the mask or as its distinct segments.
void PageEngine::drawAsImage(QPainter& t, const QPoint* points, int count) {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int i = 0; i < count; ++i) {
        left = std::min(left, points[i].x());
        right = std::max(right, points[i].x());
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
    }
    // A QRect made from two corners includes both, so a vertical line with x = 10 throughout gets
    // a box one dot wide, not an empty one.
    const QRect box =
        QRect(QPoint(left, top), QPoint(right, bottom)).intersected(QRect(QPoint(0, 0), page_.Setup().dots));
    if (box.isEmpty()) return;
    // The clipped box only shrinks the tables; the mask ignores dots outside it. A failed
    // allocation here is caught by forward, those in LineTo and Finish by PageDots itself.
    PageDots dots(page_, t, box, t.pen().color().rgba());
    dots.Begin(drawing::DeviceDot{points[0].x(), points[0].y()}, drawing::DeviceDot{}, std::nullopt);
    // Each call draws from the point before, so count points make count - 1 segments. Nothing
    // reaches the page until Finish.
    for (int i = 1; i < count; ++i) dots.LineTo(drawing::DeviceDot{points[i].x(), points[i].y()});
    dots.Finish();
}

}  // namespace pendara::print
