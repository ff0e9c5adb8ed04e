#include "saver/wayland_platform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSinglePointEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <vector>

#include "curve/toolkit/form.h"

namespace pendara::saver {

void SurfacePointer::Seen(int x, int y) {
    if (seen_) {
        // After a first (500, 300) the point is unchanged; (503, 299) then moves it by (3, -1).
        point_.x += x - lastX_;
        point_.y += y - lastY_;
    }
    seen_ = true;
    lastX_ = x;
    lastY_ = y;
}

// Sees the pointer's events before the windows do: the pointer entering the
// followed forms' surfaces, moving over them, and its buttons there.
class WaylandPlatform::Watcher final : public QObject {
public:
    explicit Watcher(SurfacePointer& pointer) : pointer_(pointer) {}
    bool cursorHidden = false;
    void Follow(toolkit::Form* form) {
        if (!Followed(form)) forms_.push_back(form);
    }
    void Unfollow(toolkit::Form* form) {
        std::erase(forms_, form);
        // Its surface goes: the next one seen starts afresh, even where a
        // new window takes the old one's address.
        if (form->Widget() && form->Widget()->windowHandle() == last_) last_ = nullptr;
    }
    bool Followed(toolkit::Form* form) const { return std::find(forms_.begin(), forms_.end(), form) != forms_.end(); }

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
        QWidget* w = nullptr;
        for (toolkit::Form* form : forms_)
            if (form->Widget() && watched == form->Widget()->windowHandle()) w = form->Widget();
        if (!w) return false;
        // A window's cursor reaches the compositor when it changes, not when
        // the pointer enters: change it, so that the hidden one is set.
        if (event->type() == QEvent::Enter && cursorHidden) {
            w->setCursor(Qt::ArrowCursor);
            w->setCursor(Qt::BlankCursor);
        }
        // Positions on one surface are comparable, not those on two: the
        // first one on a surface other than the last is the known point.
        if (watched != last_) {
            pointer_.NewSurface();
            last_ = watched;
        }
        const QPointF p = static_cast<QSinglePointEvent*>(event)->position();
        pointer_.Seen(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
        return false;
    }

private:
    SurfacePointer& pointer_;
    std::vector<toolkit::Form*> forms_;
    const QObject* last_ = nullptr;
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
    // The count decides, not the argument: after a show it can still be below zero.
    watcher_->cursorHidden = count < 0;
    return count;
}

bool WaylandPlatform::SetWindowPos(toolkit::Form& form, std::intptr_t insertAfter, int, int, int, int,
                                   std::uint32_t) {
    if (insertAfter == HWND_TOPMOST) {
        watcher_->Follow(&form);
        return true;
    }
    if (insertAfter == HWND_NOTOPMOST) {
        watcher_->Unfollow(&form);
        return true;
    }
    return false;
}

bool WaylandPlatform::GetCursorPos(POINT& point) {
    point = pointer_.Position();
    return true;
}

}  // namespace pendara::saver
