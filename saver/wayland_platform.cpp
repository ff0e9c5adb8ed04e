#include "saver/wayland_platform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSinglePointEvent>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include "curve/toolkit/form.h"

namespace pendara::saver {

void SurfacePointer::Seen(int x, int y) {
    if (seen_) {
        point_.x += x - lastX_;
        point_.y += y - lastY_;
    }
    seen_ = true;
    lastX_ = x;
    lastY_ = y;
}

// Sees the pointer's events before the windows do: the pointer entering the
// followed form's surface, moving over it, and its buttons there.
class WaylandPlatform::Watcher final : public QObject {
public:
    explicit Watcher(SurfacePointer& pointer) : pointer_(pointer) {}
    bool cursorHidden = false;
    void Follow(toolkit::Form* form) {
        form_ = form;
        pointer_.NewSurface();
    }
    toolkit::Form* Followed() const { return form_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            break;
        default:
            return false;
        }
        QWidget* w = form_ ? form_->Widget() : nullptr;
        if (!w || watched != w->windowHandle()) return false;
        // A window's cursor reaches the compositor when it changes, not when
        // the pointer enters: change it, so that the hidden one is set.
        if (event->type() == QEvent::Enter && cursorHidden) {
            w->setCursor(Qt::ArrowCursor);
            w->setCursor(Qt::BlankCursor);
        }
        const QPointF p = static_cast<QSinglePointEvent*>(event)->position();
        pointer_.Seen(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
        return false;
    }

private:
    SurfacePointer& pointer_;
    toolkit::Form* form_ = nullptr;
};

WaylandPlatform::WaylandPlatform(Platform& desktop)
    : desktop_(desktop), watcher_(std::make_unique<Watcher>(pointer_)) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(watcher_.get());
}

WaylandPlatform::~WaylandPlatform() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(watcher_.get());
}

int WaylandPlatform::ShowCursor(bool show) {
    const int count = desktop_.ShowCursor(show);
    watcher_->cursorHidden = count < 0;
    return count;
}

bool WaylandPlatform::SetWindowPos(toolkit::Form& form, std::intptr_t insertAfter, int, int, int, int,
                                   std::uint32_t) {
    if (insertAfter == HWND_TOPMOST) {
        if (watcher_->Followed() != &form) watcher_->Follow(&form);
        return true;
    }
    if (insertAfter == HWND_NOTOPMOST) {
        if (watcher_->Followed() == &form) watcher_->Follow(nullptr);
        return true;
    }
    return false;
}

bool WaylandPlatform::GetCursorPos(POINT& point) {
    point = pointer_.Position();
    return true;
}

}  // namespace pendara::saver
