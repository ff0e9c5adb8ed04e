#pragma once
// The page as the surface sees it. A painter begins and ends on it for every
// drawing operation (or once per batch); the engine hands everything on to
// the one painter that holds the PDF from the first drawing to EndDoc, so the
// document is not ended by the surface's short painters.

#include <QPaintEngine>

#include "curve/print/page.h"

namespace pendara::print {

// A polyline of more dots than this goes on the page as an image of the dots
// its segments set, at the page's resolution, under a one-bit mask: a board
// that ran long retraces its figure a hundred times, and as vector points it
// would make a job of many megabytes that prints the very same dots.
inline constexpr int kVectorPointLimit = 100000;

class PageEngine final : public QPaintEngine {
public:
    explicit PageEngine(Page& page) : QPaintEngine(AllFeatures), page_(page) {}

    bool begin(QPaintDevice*) override;
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override;
    void drawLines(const QLine* lines, int count) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawPoints(const QPoint* points, int count) override;
    void drawPoints(const QPointF* points, int count) override;
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawRects(const QRect* rects, int count) override;
    void drawRects(const QRectF* rects, int count) override;
    void drawEllipse(const QRect& r) override;
    void drawEllipse(const QRectF& r) override;
    void drawPath(const QPainterPath& path) override;
    void drawTextItem(const QPointF& p, const QTextItem& item) override;
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override;
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override;
    void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& p) override;
    Type type() const override { return User; }

private:
    QPainter* target() const;
    template <class Draw>
    void forward(Draw draw);
    void drawAsImage(QPainter& t, const QPoint* points, int count);
    Page& page_;
};

}  // namespace pendara::print
