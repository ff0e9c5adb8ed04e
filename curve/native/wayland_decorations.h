#pragma once
// Who draws a Wayland window's title bar. Qt 6.4's Wayland platform draws
// title bars itself only with its EGL client-buffer integration loaded, and
// loading it maps Mesa's GL stack (its software driver and LLVM, about 46 MB)
// into programs that never draw with GL. Where the compositor draws title
// bars (it offers xdg-decoration), or where the window has none (the
// saver's fullscreen windows), Qt is told to draw none, and loads nothing of
// GL. Qt decides this once, when the program's first window is shown. Only
// the toolkit layer sees this header.

namespace pendara::native {

// Around the showing of the program's first window (later ones do
// nothing): titleBar says whether that window has one. The setting is gone
// again once the window is shown, so that programs started later decide for
// themselves. Nothing changes elsewhere than on Wayland, nor where the user
// has set Qt's own variables for this.
class FirstWindow {
public:
    explicit FirstWindow(bool titleBar);
    ~FirstWindow();
    FirstWindow(const FirstWindow&) = delete;
    FirstWindow& operator=(const FirstWindow&) = delete;

private:
    bool set_ = false;
};

// Whether the compositor draws title bars for windows that leave them to it
// (it offers xdg-decoration); false elsewhere than on Wayland.
bool CompositorDrawsTitleBars();

}  // namespace pendara::native
