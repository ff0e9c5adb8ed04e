#pragma once
// The on-screen window of a Form. Only the toolkit layer sees this header.

#include <QWidget>

#include <memory>

#include "curve/native/direct_painter.h"
#include "curve/native/wayland_painter.h"
#include "curve/drawing/image_device.h"

namespace pendara::toolkit {

class Form;

// A tick's drawing, straight to the window where the window system lets it:
// past Qt's backing store on X11, in buffers of its own at the compositor's
// pace on Wayland.
class TickPainter {
public:
    TickPainter(QWidget& window, native::PaintedWindow parts);
    bool begin() { return wayland_ ? wayland_->begin() : x11_->begin(); }
    bool active() const { return wayland_ ? wayland_->active() : x11_->active(); }
    void end() { wayland_ ? wayland_->end() : x11_->end(); }
    bool imageChanged(const QRect& r, const QImage& image) {
        return wayland_ ? wayland_->imageChanged(r, image) : x11_->imageChanged(r, image);
    }
    bool pictureChanged(QWidget* picture, const QRect& r, const QImage& image) {
        return wayland_ ? wayland_->pictureChanged(picture, r, image) : x11_->pictureChanged(picture, r, image);
    }
    bool pictureMoved(QWidget* picture, const QRect& to, const QImage& image) {
        return wayland_ ? wayland_->pictureMoved(picture, to, image) : x11_->pictureMoved(picture, to, image);
    }
    bool backgroundChanged(const QColor& c) {
        return wayland_ ? wayland_->backgroundChanged(c) : x11_->backgroundChanged(c);
    }
    bool captionChanged(const std::string& caption) {
        return wayland_ ? wayland_->captionChanged(caption) : x11_->captionChanged(caption);
    }
    void sync() { wayland_ ? wayland_->sync() : x11_->sync(); }

private:
    std::unique_ptr<native::DirectPainter> x11_;
    std::unique_ptr<native::WaylandPainter> wayland_;
};

class FormWidget final : public QWidget {
public:
    FormWidget(Form& form, QWidget* owner, Qt::WindowFlags flags);
    // Deleted under its form (with its owner's window, say), it tells the
    // form that the window is gone.
    ~FormWidget() override;
    Form& form() const { return form_; }
    drawing::ImageDevice* image() const { return image_.get(); }
    void useImage(bool on);
    // The running tick's drawing, straight to the window where it can.
    TickPainter& direct() { return direct_; }
    // Set once the form has let the window go (it closes it, or the form
    // itself goes): no close event then, and the form is no longer to be
    // reached through it. Until then the window is its form's and the form
    // is alive.
    bool closingByCode = false;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    // The line controls over the window's image.
    void drawLines(QPainter& p) const;
    std::vector<native::ShownLine> lines() const;
    Form& form_;
    std::unique_ptr<drawing::ImageDevice> image_;
    TickPainter direct_;
};

}  // namespace pendara::toolkit
