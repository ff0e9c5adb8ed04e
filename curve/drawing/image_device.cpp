#include "curve/drawing/image_device.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "curve/drawing/twips.h"

namespace pendara::drawing {

double TwipsPerPixel() {
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

namespace {

// A factor as Qt reads one; 0 when the text is none.
double Factor(const std::string& text) {
    char* end = nullptr;
    const double f = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && f > 0 ? f : 0;
}

}  // namespace

void ScalesBelowOneAsResolution() {
    if (std::getenv("QT_FONT_DPI")) return;
    double below = 1;  // the scale that goes to the resolution instead
    if (const char* global = std::getenv("QT_SCALE_FACTOR")) {
        const double f = Factor(global);
        if (f > 0 && f < 1) {
            below = f;
            setenv("QT_SCALE_FACTOR", "1", 1);
        }
    }
    // The screens' own factors ("1.5;0.75" or "HDMI-1=0.75;DP-1=2"): one
    // below 1 becomes 1; a lone one goes to the resolution, as the global
    // factor does (the resolution is one for every screen).
    if (const char* screens = std::getenv("QT_SCREEN_SCALE_FACTORS")) {
        std::vector<std::string> entries;
        for (std::string_view rest = screens;;) {
            const std::size_t semicolon = rest.find(';');
            entries.emplace_back(rest.substr(0, semicolon));
            if (semicolon == std::string_view::npos) break;
            rest.remove_prefix(semicolon + 1);
        }
        std::string out;
        bool changed = false;
        for (std::string& entry : entries) {
            const std::size_t equals = entry.rfind('=');
            const std::size_t at = equals == std::string::npos ? 0 : equals + 1;
            const double f = Factor(entry.substr(at));
            if (f > 0 && f < 1) {
                if (entries.size() == 1) below *= f;
                entry = entry.substr(0, at) + "1";
                changed = true;
            }
            out += (out.empty() ? "" : ";") + entry;
        }
        if (changed) setenv("QT_SCREEN_SCALE_FACTORS", out.c_str(), 1);
    }
    if (below >= 1) return;
    constexpr double kStandardDpi = 96;
    setenv("QT_FONT_DPI", std::to_string(std::max(1L, std::lround(kStandardDpi * below))).c_str(), 1);
}

int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel())); }

double PixelsToTwips(double pixels) { return pixels * TwipsPerPixel(); }

ImageDevice::ImageDevice(QWidget* widget) : widget_(widget), ratio_(shownRatio()) {
    image_ = QImage((widget->size() * ratio()).expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    setResolution(image_);
    image_.fill(Qt::white);
}

// The image's own resolution is the screen's times the ratio: text drawn on
// it comes out at the size it has on the screen.
void ImageDevice::setResolution(QImage& image) const {
    const double dotsPerMeter = 1440.0 / TwipsPerPixel() * ratio() * scale_ / 0.0254;
    image.setDotsPerMeterX(static_cast<int>(std::lround(dotsPerMeter)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dotsPerMeter)));
}

// The ratio the widget is painted at: its window's once the window exists;
// before, its screen's (the application's ratio that the widget reports
// then is never below 1).
double ImageDevice::shownRatio() const {
    if (!widget_) return 1.0;
    const QWidget* top = widget_->window();
    const QWindow* w = top->windowHandle();
    const QScreen* screen = w && w->handle() ? w->screen() : top->screen();
    const double k = w && w->handle() ? w->devicePixelRatio() : screen ? screen->devicePixelRatio() : 1.0;
    return drawingRatio ? drawingRatio(screen, k) : k;
}

bool ImageDevice::followShownRatio() {
    const double k = shownRatio();
    if (k == ratio_ || k <= 0) return false;
    const double f = k / ratio_;
    const QSize resampled(static_cast<int>(std::ceil(image_.width() * f)),
                          static_cast<int>(std::ceil(image_.height() * f)));
    // A whole multiple keeps every dot's colour; anything else blends, so
    // that no one-dot line falls between the new dots.
    const bool whole = f >= 1 && f == std::floor(f);
    QImage next =
        image_.scaled(resampled, Qt::IgnoreAspectRatio, whole ? Qt::FastTransformation : Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    ratio_ = k;
    if (widget_) {
        const QSize needed = widget_->size() * k;
        if (needed.width() > next.width() || needed.height() > next.height()) {
            QImage grown(needed.expandedTo(next.size()), QImage::Format_RGB32);
            grown.fill(next.pixel(next.width() - 1, next.height() - 1));
            QPainter p(&grown);
            p.drawImage(0, 0, next);
            p.end();
            next = grown;
        }
    }
    setResolution(next);
    image_ = next;
    // Qt's own copy of the window is in the old dots too.
    if (widget_) widget_->update();
    return true;
}

void ImageDevice::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    setResolution(image_);
}

double ImageDevice::dotsPerTwip() const { return ratio() * scale_ / TwipsPerPixel(); }

QRectF ImageDevice::shownArea(const QRect& r) const {
    const double k = ratio();
    if (k == 1.0) return QRectF(r);
    const QRect dots = QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k).toAlignedRect();
    return QRectF(dots.x() / k, dots.y() / k, dots.width() / k, dots.height() / k);
}

void ImageDevice::paint(QPainter& p, const QRect& r) const {
    const double k = ratio();
    if (k == 1.0) {
        p.setClipRect(r);
        p.drawImage(r, image_, r);
        return;
    }
    // Each of the image's dots as whole dots of the painter's (nearest, not
    // blended, where it holds fewer).
    const QRectF area = shownArea(r);
    p.setClipRect(area);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(area, image_, QRectF(area.x() * k, area.y() * k, area.width() * k, area.height() * k).toAlignedRect());
}

QImage ImageDevice::visible() const {
    const QSize s = widget_ ? widget_->size() * ratio() : image_.size();
    return image_.copy(QRect(QPoint(0, 0), s));
}

QSizeF ImageDevice::sizeTwips() const {
    const QSize s = widget_ ? widget_->size() : image_.size();
    return QSizeF(PixelsToTwips(s.width()) / scale_, PixelsToTwips(s.height()) / scale_);
}

void ImageDevice::touched(const QRect& deviceRect) {
    if (!widget_) return;
    const double k = ratio();
    const QRect logical = k == 1.0 ? deviceRect
                                   : QRectF(deviceRect.x() / k, deviceRect.y() / k, deviceRect.width() / k,
                                            deviceRect.height() / k).toAlignedRect();
    const QRect visible = logical.intersected(widget_->rect());
    if (straight && straight(visible)) return;
    if (handBack) handBack();
    widget_->update(visible);
}

void ImageDevice::lineTouched(DeviceDot a, DeviceDot b, QRgb colour, const QRect& box) {
    // Device dots are the window's own only at ratio 1.
    if (widget_ && straightLine && ratio() == 1.0 && straightLine(QLine(a.x, a.y, b.x, b.y), colour)) return;
    touched(box);
}

void ImageDevice::resize(const QSize& logical, const QColor& fill) {
    const QSize pixels = logical * ratio();
    if (pixels.width() <= image_.width() && pixels.height() <= image_.height()) return;
    QImage grown(pixels.expandedTo(image_.size()), QImage::Format_RGB32);
    grown.fill(fill);
    QPainter p(&grown);
    p.drawImage(0, 0, image_);
    p.end();
    setResolution(grown);
    image_ = grown;
}

}  // namespace pendara::drawing
