#pragma once
// The saver's system services in a Wayland session. Wayland gives a client
// neither a global cursor position nor a say in the stacking order: the
// cursor position is the pointer's over the saver's own surface, and the
// request to stay on top is granted by the compositor's fullscreen (nothing
// covers a fullscreen surface) rather than carried out. The cursor's display
// count, the input method and the generator are the desktop's own; a hidden
// cursor is hidden again whenever the pointer enters the saver's surface,
// since the toolkit only tells the compositor of a cursor that changes.

#include <memory>

#include "saver/platform.h"

namespace pendara::saver {

// Where the cursor is, as far as the saver's surfaces see it. The first
// position a surface reports is taken as the point already known, so that a
// pointer which happens to lie over the saver when it appears is no
// movement, nor one that passes from one surface to another (their
// positions are each their own); every later position moves the point by as
// much as the pointer moved.
class SurfacePointer {
public:
    // A new surface to follow: its first position is the known point.
    void NewSurface() { seen_ = false; }
    // The pointer at (x, y) of the surface, in pixels.
    void Seen(int x, int y);
    POINT Position() const { return point_; }

private:
    bool seen_ = false;
    int lastX_ = 0, lastY_ = 0;
    POINT point_{};
};

class WaylandPlatform final : public Platform {
public:
    // desktop: the services that Wayland provides as any desktop does.
    explicit WaylandPlatform(Platform& desktop);
    ~WaylandPlatform() override;

    int ShowCursor(bool show) override;
    // HWND_TOPMOST adds the form to the surfaces whose pointer GetCursorPos
    // reads (the saver window and its covers of the other screens);
    // HWND_NOTOPMOST lets it go. The stacking itself is the compositor's.
    bool SetWindowPos(toolkit::Form& form, std::intptr_t insertAfter, int x, int y, int cx, int cy,
                      std::uint32_t flags) override;
    bool GetCursorPos(POINT& point) override;
    InputContext ImmAssociateContext(toolkit::Form& form, InputContext context) override {
        return desktop_.ImmAssociateContext(form, context);
    }
    float Rnd() override { return desktop_.Rnd(); }

private:
    class Watcher;
    Platform& desktop_;
    SurfacePointer pointer_;
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace pendara::saver
