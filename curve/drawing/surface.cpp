/*
 * Turns drawing calls in user units into whole device dots and paints them on the attached device.
 * painting() opens a painter on demand and endPainting() closes it, then tells the device which
 * rectangle changed; outside a batch a drawing call leaves no painter open. LineTo has three ways
 * to go: straight into a raster image, into a polyline queued while a Batch is open, or through
 * the painter as a single line. PolylineDots bypasses both painter and queue, feeding ready-made
 * dots to a sink. Other shapes flush the queue before they paint, so the picture keeps the order
 * of the calls.
 */
#include "curve/drawing/surface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>
#include <cmath>

#include "curve/drawing/aliased_polyline.h"
#include "curve/drawing/qt_convert.h"
#include "curve/drawing/surface_device.h"

namespace pendara::drawing {
namespace {

// Device coordinates are whole dots, as the platform's own lines are.
int Dot(double v) {
    // Written as a negated test so that NaN, which fails every comparison, is caught too; it
    // becomes +1000000000. The limit keeps the cast below within the range of int.
    if (!(std::abs(v) < 1e9)) return v < 0 ? -1000000000 : 1000000000;
    return static_cast<int>(std::lround(v));
}

}  // namespace

DeviceDot DotMap::operator()(float x, float y) const { return DeviceDot{Dot(X(x)), Dot(Y(y))}; }

// Lives only as long as one painter is open. dirty collects, in device dots, what endPainting
// passes to the device's touched().
struct Surface::Painting {
    QPainter painter;
    QPolygon polyline;
    Color polylineColor = 0;
    QRect dirty;
    // The device's resolution and size, read once per painter: asking the
    // device costs more than the rest of a LineTo.
    double dotsPerTwip = 0;
    QSizeF sizeTwips;
};

Surface::Surface() = default;
Surface::~Surface() { endPainting(); }

void Surface::AttachDevice(SurfaceDevice* device) {
    // The open painter and its queued lines belong to the old device, so they are finished there
    // before the pointer changes.
    endPainting();
    device_ = device;
}

void Surface::Scale(float x1, float y1, float x2, float y2) {
    scaleLeft_ = x1;
    scaleTop_ = y1;
    // Width and height keep their sign. Scale(-10, 10, 10, -10) stores top 10 and height -20, so y
    // = 10 maps to the top edge and y = -10 to the bottom: y grows upwards.
    scaleWidth_ = x2 - x1;
    scaleHeight_ = y2 - y1;
    // A zero extent would be a divisor in the conversions, so such a scale leaves the surface in
    // twips.
    userScale_ = scaleWidth_ != 0 && scaleHeight_ != 0;
}

void Surface::ScaleTwips() { userScale_ = false; }

double Surface::UserToTwipsX(double x) const {
    if (!userScale_ || !device_) return x;
    // With left -10, width 20 and a device 3000 twips wide, x = 0 gives 10 * 3000 / 20 = 1500
    // twips, the middle.
    return (x - scaleLeft_) * device_->sizeTwips().width() / scaleWidth_;
}
double Surface::UserToTwipsY(double y) const {
    if (!userScale_ || !device_) return y;
    return (y - scaleTop_) * device_->sizeTwips().height() / scaleHeight_;
}
double Surface::TwipsToUserX(double t) const {
    if (!userScale_ || !device_) return t;
    return scaleLeft_ + t * scaleWidth_ / device_->sizeTwips().width();
}
double Surface::TwipsToUserY(double t) const {
    if (!userScale_ || !device_) return t;
    return scaleTop_ + t * scaleHeight_ / device_->sizeTwips().height();
}

Surface::Painting& Surface::painting() {
    if (!painting_) {
        // Must come before the size, resolution and paint device are read and before the painter
        // begins: an ImageDevice may replace its image here to follow a new ratio.
        device_->beforeDrawing();
        painting_ = std::make_unique<Painting>();
        painting_->dotsPerTwip = device_->dotsPerTwip();
        painting_->sizeTwips = device_->sizeTwips();
        painting_->painter.begin(device_->paintDevice());
        painting_->painter.setRenderHint(QPainter::Antialiasing, false);
    }
    return *painting_;
}

void Surface::flushPolyline() {
    // Fewer than two points make no line. LineTo queues its start and end together, so it never
    // leaves a lone point here.
    if (!painting_ || painting_->polyline.size() < 2) {
        if (painting_) painting_->polyline.clear();
        return;
    }
    Painting& p = *painting_;
    // Width 0 is Qt's cosmetic pen, one dot wide.
    p.painter.setPen(QPen(ToQColor(p.polylineColor), 0));
    p.painter.drawPolyline(p.polyline);
    p.dirty |= p.polyline.boundingRect().adjusted(-1, -1, 1, 1);
    p.polyline.clear();
}

void Surface::endPainting() {
    if (!painting_) return;
    // Needs the painter still active, so it precedes end(). The painting is then destroyed before
    // touched() runs, so the device's callbacks find no painter open on its image.
    flushPolyline();
    painting_->painter.end();
    const QRect dirty = painting_->dirty;
    painting_.reset();
    if (device_ && !dirty.isEmpty()) device_->touched(dirty);
}

// Batches may nest: the depth is counted, and only the outermost one to close paints what is
// queued and reports it.
Surface::Batch::Batch(Surface& s) : surface_(s) { ++surface_.batchDepth_; }
Surface::Batch::~Batch() {
    if (--surface_.batchDepth_ == 0) surface_.endPainting();
}

void Surface::Cls() {
    currentX_ = static_cast<float>(TwipsToUserX(0));
    currentY_ = static_cast<float>(TwipsToUserY(0));
    if (!device_) return;
    Painting& p = painting();
    // Lines still queued are dropped, as the fill would cover them anyway.
    p.polyline.clear();
    const QRect all(QPoint(0, 0), QSize(device_->paintDevice()->width(), device_->paintDevice()->height()));
    p.painter.fillRect(all, ToQColor(backColor_));
    p.dirty |= all;
    if (batchDepth_ == 0) endPainting();
}

void Surface::Line(float x1, float y1, float x2, float y2, std::optional<Color> color) {
    currentX_ = x1;
    currentY_ = y1;
    // Ends the queued run, so this line starts a polyline of its own even where it begins on the
    // dot the last one ended on.
    if (painting_) flushPolyline();
    LineTo(x2, y2, color);
}

void Surface::LineTo(float x2, float y2, std::optional<Color> color) {
    const float x1 = currentX_, y1 = currentY_;
    currentX_ = x2;
    currentY_ = y2;
    // A false return means nothing was drawn, and the line goes on to the painter below.
    if (!device_) return;
    // A line on its own on a raster image needs no painter.
    if (batchDepth_ == 0 && !painting_ && LineIntoImage(x1, y1, x2, y2, color.value_or(foreColor_))) return;
    Painting& p = painting();
    // As UserToTwipsX/Y, with the device's size read once per painter.
    const DotMap map{userScale_, scaleLeft_, scaleTop_, scaleWidth_, scaleHeight_,
                     p.sizeTwips.width(), p.sizeTwips.height(), p.dotsPerTwip};
    const DeviceDot da = map(x1, y1), db = map(x2, y2);
    const QPoint a(da.x, da.y), b(db.x, db.y);
    const Color c = color.value_or(foreColor_);
    if (batchDepth_ > 0) {
        // The run can only be extended from its own last dot in its own colour. SetCurrentX or
        // SetCurrentY between two calls therefore starts a new one.
        if (!p.polyline.isEmpty() && (p.polylineColor != c || p.polyline.last() != a)) flushPolyline();
        // The start goes in first, and the first end follows even on the same dot: flushPolyline
        // discards a single point, and a line of no length would be lost.
        if (p.polyline.isEmpty()) {
            p.polylineColor = c;
            p.polyline << a;
        }
        // A point on the dot of the one before adds nothing to the picture.
        if (b != p.polyline.last() || p.polyline.size() == 1) p.polyline << b;
        return;
    }
    p.painter.setPen(QPen(ToQColor(c), 0));
    if (a == b)
        p.painter.drawPoint(a);
    else
        p.painter.drawLine(a, b);
    p.dirty |= QRect(a, b).normalized().adjusted(-1, -1, 1, 1);
    endPainting();
}

std::optional<DotMap> Surface::Dots() const {
    if (!device_) return std::nullopt;
    // The device may change its resolution here, so the map is built afterwards. A copy kept
    // across such a change no longer fits the device.
    device_->beforeDrawing();
    const QSizeF size = device_->sizeTwips();
    return DotMap{userScale_, scaleLeft_, scaleTop_, scaleWidth_, scaleHeight_,
                  size.width(), size.height(), device_->dotsPerTwip()};
}

namespace {

// The points of a batch of LineTo calls: the current point, the first point
// given (even on the same dot), then each point on a dot other than the one
// before. The paint engine sees exactly this polyline.
void Feed(DotSink& sink, DeviceDot start, DotPolyline& line) {
    std::vector<DeviceDot> chunk;
    bool first = true;
    DeviceDot previous = start;
    // previous and first outlive each chunk, so a repeat across a chunk boundary is dropped too.
    // From start (5,5), the dots (5,5), (5,5), (6,5), (6,5) reach the sink as (5,5), (6,5).
    while (line.next(chunk)) {
        for (const DeviceDot d : chunk) {
            if (first || d != previous) sink.LineTo(d);
            previous = d;
            first = false;
        }
    }
    sink.Finish();
}

// A raster image the polyline can be drawn on dot by dot, as the paint
// engine would: 32-bit pixels, the box well inside it (nothing clipped).
QImage* DirectImage(QPaintDevice* device, const QRect& box) {
    if (device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    // One dot is kept free on each side: a 100 by 80 image takes boxes within 1..98 by 1..78.
    return image->rect().adjusted(1, 1, -1, -1).contains(box) ? image : nullptr;
}

}  // namespace

// The dots of one line set straight into the image, as drawLine sets them:
// a painter begun and ended for one line would cost many times the line.
bool Surface::LineIntoImage(float x1, float y1, float x2, float y2, Color color) {
    const std::optional<DotMap> map = Dots();
    if (!map) return false;
    const DeviceDot a = (*map)(x1, y1), b = (*map)(x2, y2);
    const QRect box = QRect(QPoint(a.x, a.y), QPoint(b.x, b.y)).normalized();
    const QColor colour = ToQColor(color);
    QImage* image = DirectImage(device_->paintDevice(), box);
    // Pixels are overwritten, not blended, so only opaque colours qualify.
    if (!image || colour.alpha() != 255) return false;
    // The stride is passed in pixels, hence bytes per line over 4.
    AliasedPolyline line(reinterpret_cast<std::uint32_t*>(image->bits()), static_cast<int>(image->bytesPerLine() / 4),
                         image->width(), image->height(), colour.rgba());
    line.Line(a, b);
    device_->lineTouched(a, b, colour.rgba(), box.adjusted(-1, -1, 1, 1));
    return true;
}

bool Surface::PolylineDots(DotPolyline& line, Color color, float endX, float endY) {
    const std::optional<DotMap> map = Dots();
    if (!map) return false;
    const DeviceDot start = (*map)(currentX_, currentY_);
    // The dots' box need not hold the current point, where the polyline starts, so that dot is
    // joined in.
    const QRect box = QRect(QPoint(line.low.x, line.low.y), QPoint(line.high.x, line.high.y))
                          .united(QRect(start.x, start.y, 1, 1));
    const QColor colour = ToQColor(color);
    // Whatever is still queued goes first, and nothing else paints meanwhile.
    endPainting();
    // The device's own sink comes first; without one the dots go into its raster image, if that
    // qualifies.
    std::unique_ptr<DotSink> sink = device_->dotSink(box, colour.rgba());
    QRect dirty;
    if (!sink) {
        QImage* image = DirectImage(device_->paintDevice(), box);
        // Leaves before the current point moves, so the caller can draw point by point from the
        // same place.
        if (!image || colour.alpha() != 255) return false;
        auto polyline = std::make_unique<AliasedPolyline>(reinterpret_cast<std::uint32_t*>(image->bits()),
                                                          static_cast<int>(image->bytesPerLine() / 4),
                                                          image->width(), image->height(), colour.rgba());
        // The sink takes ownership, but the extents drawn are read through this reference after
        // feeding, so it must not be used past sink.reset().
        AliasedPolyline& drawn = *polyline;
        sink = std::move(polyline);
        sink->Begin(start, line.last, line.beforeLast);
        Feed(*sink, start, line);
        if (drawn.right >= drawn.left)
            dirty = QRect(QPoint(drawn.left, drawn.top), QPoint(drawn.right, drawn.bottom)).adjusted(-1, -1, 1, 1);
    } else {
        sink->Begin(start, line.last, line.beforeLast);
        Feed(*sink, start, line);
        dirty = box.adjusted(-1, -1, 1, 1);
    }
    // The sink is gone before the device hears of the change.
    sink.reset();
    // The exact end is kept, not its rounded dot, so a following LineTo starts without rounding
    // error.
    currentX_ = endX;
    currentY_ = endY;
    if (!dirty.isEmpty()) device_->touched(dirty);
    return true;
}

void Surface::Box(float x1, float y1, float x2, float y2, std::optional<Color> color) {
    currentX_ = x2;
    currentY_ = y2;
    if (!device_) return;
    const double k = device_->dotsPerTwip();
    const QPoint a(Dot(UserToTwipsX(x1) * k), Dot(UserToTwipsY(y1) * k));
    const QPoint b(Dot(UserToTwipsX(x2) * k), Dot(UserToTwipsY(y2) * k));
    Painting& p = painting();
    flushPolyline();
    p.painter.setPen(QPen(ToQColor(color.value_or(foreColor_)), 0));
    p.painter.setBrush(Qt::NoBrush);
    const QRect r = QRect(a, b).normalized();
    // drawRect with a one-dot pen reaches one dot beyond the rectangle's width and height. Corners
    // (10,10) and (20,15) make a QRect 11 by 6; shrunk to 10 by 5, its outline ends on (20,15).
    p.painter.drawRect(r.adjusted(0, 0, -1, -1));
    p.dirty |= r.adjusted(-1, -1, 1, 1);
    if (batchDepth_ == 0) endPainting();
}

void Surface::PSet(float x, float y, std::optional<Color> color) {
    currentX_ = x;
    currentY_ = y;
    if (!device_) return;
    const double k = device_->dotsPerTwip();
    const QPoint a(Dot(UserToTwipsX(x) * k), Dot(UserToTwipsY(y) * k));
    Painting& p = painting();
    flushPolyline();
    p.painter.setPen(QPen(ToQColor(color.value_or(foreColor_)), 0));
    p.painter.drawPoint(a);
    p.dirty |= QRect(a, a).adjusted(-1, -1, 1, 1);
    if (batchDepth_ == 0) endPainting();
}

// Unlike Box and PSet, leaves the current point alone.
void Surface::Circle(float x, float y, float r, std::optional<Color> color) {
    if (!device_) return;
    const double k = device_->dotsPerTwip();
    const QPointF centre(UserToTwipsX(x) * k, UserToTwipsY(y) * k);
    // Subtracting two mapped positions cancels the scale's left edge, and abs allows for a scale
    // running right to left. With 20 units over 3000 twips and 15 twips a dot, r = 2 gives 300
    // twips, or 20 dots.
    const double radius = std::abs(UserToTwipsX(x + static_cast<double>(r)) - UserToTwipsX(x)) * k;
    Painting& p = painting();
    flushPolyline();
    p.painter.setPen(QPen(ToQColor(color.value_or(foreColor_)), 0));
    p.painter.setBrush(Qt::NoBrush);
    const QPoint c(Dot(centre.x()), Dot(centre.y()));
    const int rr = Dot(radius);
    p.painter.drawEllipse(c, rr, rr);
    // The centre dot, rr on either side and a margin of one: for rr = 20, 43 dots.
    p.dirty |= QRect(c.x() - rr - 1, c.y() - rr - 1, 2 * rr + 3, 2 * rr + 3);
    if (batchDepth_ == 0) endPainting();
}

void Surface::Print(const std::string& text) {
    if (!device_) return;
    const double k = device_->dotsPerTwip();
    Painting& p = painting();
    flushPolyline();
    // Font and metrics are both tied to the paint device, so the measured box and advance match
    // the text at that device's resolution.
    const QFont font(ToQFont(font_), device_->paintDevice());
    p.painter.setFont(font);
    p.painter.setPen(ToQColor(foreColor_));
    const QFontMetricsF metrics(font, device_->paintDevice());
    const QString s = QString::fromStdString(text);
    const QPointF topLeft(UserToTwipsX(currentX_) * k, UserToTwipsY(currentY_) * k);
    // The current point is the text's top-left corner, while drawText wants the baseline, one
    // ascent lower.
    p.painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), s);
    const QRectF box(topLeft, QSizeF(metrics.horizontalAdvance(s), metrics.height()));
    p.dirty |= box.toAlignedRect().adjusted(-2, -2, 2, 2);
    // Only x moves, to the end of the text, so the next Print carries on along the same line.
    currentX_ = static_cast<float>(TwipsToUserX((topLeft.x() + box.width()) / k));
    if (batchDepth_ == 0) endPainting();
}

float Surface::TextHeight(const std::string& text) const {
    (void)text;  // one line: the height does not depend on the characters
    const QFont font = ToQFont(font_);
    double twips;
    if (device_) {
        const QFontMetricsF metrics(font, device_->paintDevice());
        twips = metrics.height() / device_->dotsPerTwip();
    } else {
        const QFontMetricsF metrics(font);
        // With no device to ask, a pixel counts as 15 twips, which is 1440 / 96.
        twips = metrics.height() * 15;
    }
    if (!userScale_ || !device_) return static_cast<float>(twips);
    // A height is a length, so the scale's top edge plays no part, and abs keeps it positive when
    // y grows upwards: 240 twips with height -20 over 3000 twips gives 1.6.
    return static_cast<float>(std::abs(twips * scaleHeight_ / device_->sizeTwips().height()));
}

}  // namespace pendara::drawing
