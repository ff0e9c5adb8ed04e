/*
 * Converts twips to pixels and back through the primary screen's logical resolution, read anew on
 * each call, and keeps the backing image whose size may exceed the widget's.
 */
#include "curve/image_device.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "curve/twips.h"

namespace pendara {

double TwipsPerPixel() {
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel())); }

double PixelsToTwips(double pixels) { return pixels * TwipsPerPixel(); }

ImageDevice::ImageDevice(QWidget* widget) : widget_(widget) {
    image_ = QImage(widget->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image_.fill(Qt::white);
}

double ImageDevice::dotsPerTwip() const { return 1.0 / TwipsPerPixel(); }

QSizeF ImageDevice::sizeTwips() const {
    // The image may be larger than the widget, so its size counts only once the widget is
    // destroyed and the QPointer null.
    const QSize s = widget_ ? widget_->size() : image_.size();
    return QSizeF(PixelsToTwips(s.width()), PixelsToTwips(s.height()));
}

void ImageDevice::touched(const QRect& deviceRect) {
    if (widget_) widget_->update(deviceRect.intersected(widget_->rect()));
}

void ImageDevice::resize(const QSize& pixels, const QColor& fill) {
    // Each side only grows: a 300x200 image asked for 400x100 becomes 400x200, so shrinking a
    // window loses no drawing.
    if (pixels.width() <= image_.width() && pixels.height() <= image_.height()) return;
    QImage grown(pixels.expandedTo(image_.size()), QImage::Format_RGB32);
    grown.fill(fill);
    QPainter p(&grown);
    p.drawImage(0, 0, image_);
    p.end();
    image_ = grown;
}

}  // namespace pendara
