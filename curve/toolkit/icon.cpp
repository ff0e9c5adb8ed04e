#include "curve/toolkit/icon.h"

#include <QEvent>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "curve/native/window_system.h"

namespace pendara::toolkit {

// The sizes drawn when the program is built (icongen): Qt's raster engine
// fills a large image's spans on threads of its own and waits for them,
// for good where no thread can be made (at a memory limit), so the program
// draws none of them itself.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        // Read as the PNG they are: left to find their format, Qt loads
        // every image plugin it has to ask each of them first.
        QImageReader reader(QStringLiteral(":/pendara/icon/pendara-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

namespace {

void GiveIcon(QWidget* window) {
    if (!window->testAttribute(Qt::WA_SetWindowIcon)) window->setWindowIcon(ProgramIcon());
}

// Waits for the window's first exposure, then gives the icon after Qt has
// handled it: Qt paints and commits the window's first frame there.
class AfterFirstFrame final : public QObject {
public:
    AfterFirstFrame(QWidget& widget, QWindow& window) : QObject(&window), widget_(&widget) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            if (widget_) QTimer::singleShot(0, widget_.data(), [w = widget_.data()] { GiveIcon(w); });
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> widget_;
};

}  // namespace

void GiveProgramIconOnceShown(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (native::OnWayland() && handle && !handle->isExposed()) {
        new AfterFirstFrame(window, *handle);
        return;
    }
    QTimer::singleShot(0, &window, [w = &window] { GiveIcon(w); });
}

}  // namespace pendara::toolkit
