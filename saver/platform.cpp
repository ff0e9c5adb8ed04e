#include "saver/platform.h"

#include <QApplication>
#include <QCursor>
#include <QInputMethod>
#include <QWidget>
#include <QWindow>

#include "curve/toolkit/form.h"
#include "curve/native/pointer.h"
#include "curve/native/window_system.h"
#include "saver/wayland_platform.h"

namespace pendara::saver {
namespace {

class QtPlatform final : public Platform {
public:
    int ShowCursor(bool show) override {
        displayCount_ += show ? 1 : -1;
        // The count is the system's; what it hides is the cursor over the
        // program's windows, which is all a screen saver covers.
        const bool hidden = displayCount_ < 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (hidden)
                w->setCursor(Qt::BlankCursor);
            else
                w->unsetCursor();
        }
        return displayCount_;
    }

    // Only the stacking is carried out: the saver always passes "no move, no
    // size", and the toolkit shows the window itself right after its load.
    bool SetWindowPos(toolkit::Form& form, std::intptr_t insertAfter, int, int, int, int,
                      std::uint32_t) override {
        QWidget* w = form.Widget();
        if (!w || (insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST)) return false;
        const bool onTop = insertAfter == HWND_TOPMOST;
        Qt::WindowFlags flags = w->windowFlags();
        flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
        if (flags != w->windowFlags()) {
            if (QWindow* window = w->windowHandle()) {
                // Changed on the native window in place: QWidget::setWindowFlags
                // would hide a shown window and create it anew.
                w->overrideWindowFlags(flags);
                window->setFlags(flags);
            } else {
                w->setWindowFlags(flags);
            }
        }
        if (onTop && w->isVisible()) w->raise();
        return true;
    }

    bool GetCursorPos(POINT& point) override {
        const QPoint p = native::PointerPosition();
        point.x = p.x();
        point.y = p.y();
        return true;
    }

    // A window's context is its input method switched on; 0 switches it off,
    // so that keys reach the window's key handler without composition.
    InputContext ImmAssociateContext(toolkit::Form& form, InputContext context) override {
        QWidget* w = form.Widget();
        if (!w) return 0;
        const InputContext before = w->testAttribute(Qt::WA_InputMethodEnabled) ? kWindowInputContext : 0;
        w->setAttribute(Qt::WA_InputMethodEnabled, context != 0);
        if (context == 0 && QGuiApplication::inputMethod()) QGuiApplication::inputMethod()->reset();
        return before;
    }

    float Rnd() override { return random_.Next(); }

private:
    int displayCount_ = 0;
    SaverRandom random_;
};

Platform*& Installed() {
    static Platform* platform = nullptr;
    return platform;
}

Platform& Current() { return Installed() ? *Installed() : SystemPlatform(); }

}  // namespace

Platform& SystemPlatform() {
    static QtPlatform platform;
    if (native::OnWayland()) {
        // Made once and never destroyed: it watches the application object.
        static WaylandPlatform& wayland = *new WaylandPlatform(platform);
        return wayland;
    }
    return platform;
}

void SetPlatformForTesting(Platform* platform) { Installed() = platform; }

int ShowCursor(bool show) { return Current().ShowCursor(show); }

bool SetWindowPos(toolkit::Form& form, std::intptr_t insertAfter, int x, int y, int cx, int cy,
                  std::uint32_t flags) {
    return Current().SetWindowPos(form, insertAfter, x, y, cx, cy, flags);
}

bool GetCursorPos(POINT& point) { return Current().GetCursorPos(point); }

InputContext ImmAssociateContext(toolkit::Form& form, InputContext context) {
    return Current().ImmAssociateContext(form, context);
}

float Rnd() { return Current().Rnd(); }

float SaverRandom::Next() {
    const std::uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    const std::uint32_t bits = (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    // The top 24 bits: every such fraction is exact in a float and below 1.
    return static_cast<float>(bits >> 8) * 0x1p-24f;
}

}  // namespace pendara::saver
