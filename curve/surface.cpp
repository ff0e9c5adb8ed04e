/*
 * Draws lines, shapes and text on an attached device, taking user coordinates through twips to
 * device dots. The first drawing call opens a Painting with the one painter; outside a Batch the
 * same call closes it again, inside one it stays open until the outermost Batch ends. Lines
 * chained in a batch gather in a polyline, which the other shapes and text flush first, so that
 * the order of drawing is kept. Closing tells the device which rectangle changed.
 */
#include "curve/surface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>
#include <cmath>

#include "curve/qt_convert.h"
#include "curve/surface_device.h"

namespace pendara {
namespace {

// Device coordinates are whole dots, as the platform's own lines are.
int Dot(double v) {
    // The negated test also catches NaN, which comes out as 1000000000; values far beyond the
    // limit would not fit an int.
    if (!(std::abs(v) < 1e9)) return v < 0 ? -1000000000 : 1000000000;
    return static_cast<int>(std::lround(v));
}

}  // namespace

struct Surface::Painting {
    QPainter painter;
    QPolygon polyline;
    Color polylineColor = 0;
    // In device dots, the union of all that was drawn since the painter began.
    QRect dirty;
    // The device's resolution and size, read once per painter: asking the
    // device costs more than the rest of a LineTo.
    double dotsPerTwip = 0;
    QSizeF sizeTwips;
};

Surface::Surface() = default;
Surface::~Surface() { endPainting(); }

void Surface::AttachDevice(SurfaceDevice* device) {
    // Done while device_ is still the old device, which gets its pending lines and its touched
    // call.
    endPainting();
    device_ = device;
}

void Surface::Scale(float x1, float y1, float x2, float y2) {
    scaleLeft_ = x1;
    scaleTop_ = y1;
    scaleWidth_ = x2 - x1;
    scaleHeight_ = y2 - y1;
    // The conversions divide by both extents, so a scale with a zero width or height counts as
    // none and coordinates are then twips.
    userScale_ = scaleWidth_ != 0 && scaleHeight_ != 0;
}

void Surface::ScaleTwips() { userScale_ = false; }

// With Scale from -10 to 10 across a device 3000 twips wide, x = 5 gives (5 + 10) * 3000 / 20 =
// 2250 twips.
double Surface::UserToTwipsX(double x) const {
    if (!userScale_ || !device_) return x;
    return (x - scaleLeft_) * device_->sizeTwips().width() / scaleWidth_;
}
// A negative scaleHeight_ makes y grow upward: from 100 at the top to 0 at the bottom of 1500
// twips, y = 25 gives (25 - 100) * 1500 / -100 = 1125.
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

// Uses device_ untested, so callers return early without one. Resolution and size stay as first
// read until endPainting.
Surface::Painting& Surface::painting() {
    if (!painting_) {
        painting_ = std::make_unique<Painting>();
        painting_->dotsPerTwip = device_->dotsPerTwip();
        painting_->sizeTwips = device_->sizeTwips();
        painting_->painter.begin(device_->paintDevice());
        painting_->painter.setRenderHint(QPainter::Antialiasing, false);
    }
    return *painting_;
}

void Surface::flushPolyline() {
    // LineTo stores both ends even when they fall on one dot, so a zero-length line has two points
    // and is not dropped here.
    if (!painting_ || painting_->polyline.size() < 2) {
        if (painting_) painting_->polyline.clear();
        return;
    }
    Painting& p = *painting_;
    p.painter.setPen(QPen(ToQColor(p.polylineColor), 0));
    p.painter.drawPolyline(p.polyline);
    p.dirty |= p.polyline.boundingRect().adjusted(-1, -1, 1, 1);
    p.polyline.clear();
}

void Surface::endPainting() {
    if (!painting_) return;
    flushPolyline();
    painting_->painter.end();
    // Copied out because reset frees it. touched comes last, when no painter is active on the
    // device any more.
    const QRect dirty = painting_->dirty;
    painting_.reset();
    if (device_ && !dirty.isEmpty()) device_->touched(dirty);
}

Surface::Batch::Batch(Surface& s) : surface_(s) { ++surface_.batchDepth_; }
Surface::Batch::~Batch() {
    // Only the outermost batch closes the painter, so a routine with a batch of its own does not
    // end its caller's. The surface must outlive the batch.
    if (--surface_.batchDepth_ == 0) surface_.endPainting();
}

void Surface::Cls() {
    // With a user scale and a device this is (scaleLeft_, scaleTop_), otherwise (0, 0).
    currentX_ = static_cast<float>(TwipsToUserX(0));
    currentY_ = static_cast<float>(TwipsToUserY(0));
    if (!device_) return;
    Painting& p = painting();
    // Pending lines are dropped, not flushed: the fill would cover them anyway.
    p.polyline.clear();
    const QRect all(QPoint(0, 0), QSize(device_->paintDevice()->width(), device_->paintDevice()->height()));
    p.painter.fillRect(all, ToQColor(backColor_));
    p.dirty |= all;
    if (batchDepth_ == 0) endPainting();
}

void Surface::Line(float x1, float y1, float x2, float y2, std::optional<Color> color) {
    currentX_ = x1;
    currentY_ = y1;
    // Flushed even when the new line starts where the last one ended, so that only LineTo calls
    // extend a polyline.
    if (painting_) flushPolyline();
    LineTo(x2, y2, color);
}

void Surface::LineTo(float x2, float y2, std::optional<Color> color) {
    // The position moves even without a device, so the start is saved first and later calls still
    // continue from the right place.
    const float x1 = currentX_, y1 = currentY_;
    currentX_ = x2;
    currentY_ = y2;
    if (!device_) return;
    Painting& p = painting();
    // As UserToTwipsX/Y, with the device's size read once per painter.
    auto dot = [this, &p](double x, double y) {
        if (userScale_) {
            x = (x - scaleLeft_) * p.sizeTwips.width() / scaleWidth_;
            y = (y - scaleTop_) * p.sizeTwips.height() / scaleHeight_;
        }
        return QPoint(Dot(x * p.dotsPerTwip), Dot(y * p.dotsPerTwip));
    };
    const QPoint a = dot(x1, y1);
    const QPoint b = dot(x2, y2);
    const Color c = color.value_or(foreColor_);
    if (batchDepth_ > 0) {
        // Compared in dots, so leaving out a repeated point does not break the chain. At 1/15 dot
        // per twip, LineTo 30, 32 and 60 from 0 fall on dots 2, 2 and 4: the second adds nothing,
        // and the third still starts on the last point.
        if (!p.polyline.isEmpty() && (p.polylineColor != c || p.polyline.last() != a)) flushPolyline();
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
    // drawRect's outline reaches one dot past the rectangle's width and height. Corners on dots 2
    // and 5 give a width of 4, which would put the right edge on 6; reduced to 3 it lies on 5.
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

// Unlike Box and PSet, this leaves the current position alone.
void Surface::Circle(float x, float y, float r, std::optional<Color> color) {
    if (!device_) return;
    const double k = device_->dotsPerTwip();
    const QPointF centre(UserToTwipsX(x) * k, UserToTwipsY(y) * k);
    // Measured along x only, so the circle stays round when the axes are scaled differently; abs
    // allows for a mirrored x axis. With 20 units across 3000 twips, r = 2 is 300 twips, or 20
    // dots at 1/15.
    const double radius = std::abs(UserToTwipsX(x + static_cast<double>(r)) - UserToTwipsX(x)) * k;
    Painting& p = painting();
    flushPolyline();
    p.painter.setPen(QPen(ToQColor(color.value_or(foreColor_)), 0));
    p.painter.setBrush(Qt::NoBrush);
    const QPoint c(Dot(centre.x()), Dot(centre.y()));
    const int rr = Dot(radius);
    p.painter.drawEllipse(c, rr, rr);
    // The circle covers 2 * rr + 1 dots each way, and one more on each side makes 2 * rr + 3.
    p.dirty |= QRect(c.x() - rr - 1, c.y() - rr - 1, 2 * rr + 3, 2 * rr + 3);
    if (batchDepth_ == 0) endPainting();
}

void Surface::Print(const std::string& text) {
    if (!device_) return;
    const double k = device_->dotsPerTwip();
    Painting& p = painting();
    flushPolyline();
    const QFont font(ToQFont(font_), device_->paintDevice());
    p.painter.setFont(font);
    p.painter.setPen(ToQColor(foreColor_));
    const QFontMetricsF metrics(font, device_->paintDevice());
    const QString s = QString::fromStdString(text);
    const QPointF topLeft(UserToTwipsX(currentX_) * k, UserToTwipsY(currentY_) * k);
    // drawText wants the baseline, while the current position is the top of the text, hence the
    // ascent.
    p.painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), s);
    const QRectF box(topLeft, QSizeF(metrics.horizontalAdvance(s), metrics.height()));
    p.dirty |= box.toAlignedRect().adjusted(-2, -2, 2, 2);
    // Only x moves, to the end of the text, so the next Print continues on the same line.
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
        // Without a device the height is in screen dots, taken as 96 to the inch: 1440 / 96 = 15
        // twips each.
        twips = metrics.height() * 15;
    }
    if (!userScale_ || !device_) return static_cast<float>(twips);
    // A height stays positive under an upward scale: 240 twips with scaleHeight_ -100 over 1500
    // twips give 16, not -16.
    return static_cast<float>(std::abs(twips * scaleHeight_ / device_->sizeTwips().height()));
}

}  // namespace pendara
