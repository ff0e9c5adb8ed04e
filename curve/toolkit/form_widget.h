#pragma once
// The on-screen window of a Form. Only the toolkit layer sees this header.

#include <QWidget>

#include "curve/direct_painter.h"
#include "curve/image_device.h"

namespace pendara::tk {

class Form;

class FormWidget final : public QWidget {
public:
    FormWidget(Form& form, QWidget* owner, Qt::WindowFlags flags);
    ImageDevice* image() const { return image_.get(); }
    void useImage(bool on);
    // The running tick's drawing, straight to the window where it can.
    DirectPainter& direct() { return direct_; }
    // Set while the toolkit itself closes the window: no close event then.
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
    std::vector<ShownLine> lines() const;
    Form& form_;
    std::unique_ptr<ImageDevice> image_;
    DirectPainter direct_;
};

}  // namespace pendara::tk
