#include "curve/native/native_background.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>

#include "curve/native/x11_screen.h"
#include "curve/native/x11_window.h"

namespace pendara::native {
namespace {

QNativeInterface::QX11Application* X11() {
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

xcb_connection_t* Connection() {
    auto* x11 = X11();
    return x11 ? x11->connection() : nullptr;
}

// Where the server painted a window's background, the toolkit's own copy of
// the window is out of date until it paints there itself; an exposure, which
// the toolkit answers from that copy, would show what it held (black) until
// the next change of colour. Marked for a repaint before the toolkit takes
// the exposure, it paints the window's colour first.
class ServerPainted final : public QObject {
public:
    explicit ServerPainted(QWidget& w) : QObject(&w), widget_(w) { w.installEventFilter(this); }

    void painted(const QRegion& r) {
        stale_ += r;
        QWindow* window = widget_.windowHandle();
        if (window != watched_) {
            if (watched_) watched_->removeEventFilter(this);
            watched_ = window;
            if (window) window->installEventFilter(this);
        }
    }

    static ServerPainted& Of(QWidget& w) {
        for (QObject* child : w.children())
            if (auto* found = dynamic_cast<ServerPainted*>(child)) return *found;
        return *new ServerPainted(w);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == watched_ && e->type() == QEvent::Expose && !stale_.isEmpty()) {
            widget_.update(stale_);
        } else if (watched == &widget_ && e->type() == QEvent::Paint) {
            stale_ -= static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }

private:
    QWidget& widget_;
    QPointer<QWindow> watched_;
    QRegion stale_;
};

}  // namespace

bool SystemBackgroundAvailable() { return Connection() != nullptr; }

bool PaintSystemBackground(QWidget* w, const QColor& c, const QRegion& keep) {
    // The pixel in the window's own visual, on its own screen.
    const std::optional<X11Window> target = X11Window::Created(w);
    if (!target) return false;
    target->setBackground(c);
    // A few bands around the controls; no expose event comes back.
    const QRegion cleared = QRegion(w->rect()) - keep;
    for (const QRect& r : cleared)
        target->clear(QRect(r.topLeft() * w->devicePixelRatio(), r.size() * w->devicePixelRatio()));
    target->flush();
    ServerPainted::Of(*w).painted(cleared);
    return true;
}

QSize NativeWindowSize(std::uintptr_t window) {
    xcb_connection_t* connection = Connection();
    if (!connection || window == 0) return {};
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, static_cast<xcb_drawable_t>(window)), nullptr);
    if (!reply) return {};
    const QSize size(reply->width, reply->height);
    std::free(reply);
    return size;
}

std::uintptr_t RootWindow() {
    auto* x11 = X11();
    if (!x11 || !x11->connection()) return 0;
    const xcb_screen_t* screen =
        x11::ScreenNumber(xcb_get_setup(x11->connection()), x11::ProgramScreen(x11->connection(), x11->display()));
    return screen ? screen->root : 0;
}

}  // namespace pendara::native
