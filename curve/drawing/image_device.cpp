#include "curve/drawing/image_device.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "curve/drawing/twips.h"

namespace pendara::drawing {

double TwipsPerPixel() {
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel())); }

double PixelsToTwips(double pixels) { return pixels * TwipsPerPixel(); }

ImageDevice::ImageDevice(QWidget* widget) : widget_(widget) {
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

double ImageDevice::ratio() const { return widget_ ? widget_->devicePixelRatioF() : 1.0; }

void ImageDevice::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    setResolution(image_);
}

double ImageDevice::dotsPerTwip() const { return ratio() * scale_ / TwipsPerPixel(); }

void ImageDevice::paint(QPainter& p, const QRect& r) const {
    const double k = ratio();
    if (k == 1.0) {
        p.drawImage(r, image_, r);
        return;
    }
    p.drawImage(QRectF(r), image_, QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k));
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
