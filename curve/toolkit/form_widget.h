#pragma once
// The on-screen window of a Form. Only the toolkit layer sees this header.

#include <QWidget>

#include <memory>

#include "curve/native/tick_painter.h"
#include "curve/drawing/image_device.h"

namespace pendara::toolkit {

class Form;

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
    native::TickPainter& painter() { return *painter_; }
    // Set once the form has let the window go (it closes it, or the form
    // itself goes): no close event then, and the form is no longer to be
    // reached through it. Until then the window is its form's and the form
    // is alive.
    bool closingByCode = false;
    // The window's drawing as a screen reader names and describes it
    // (Form::DescribeDrawing); no name: the drawing is not announced.
    QString drawingName, drawingDescription;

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
    std::unique_ptr<native::TickPainter> painter_;
};

}  // namespace pendara::toolkit
