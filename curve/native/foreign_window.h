#pragma once
// Another program's window on X11 (a screen-saver host's, or the root
// window): where it lies on the screen, and word of every change of its
// size or place. Only the toolkit layer sees this header.

#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>

namespace pendara::native {

// The window's rectangle in the coordinates of its screen's root window, in
// pixels; empty where it cannot be had (no X11, no such window).
QRect ForeignWindowOnScreen(std::uintptr_t window);

// Asks the X server for the window's changes of size and place (its
// structure events, for this program alongside whatever others asked) and
// calls `changed` from the event loop with its new rectangle (as
// ForeignWindowOnScreen gives it; empty once it is gone), once for each run
// of changes. Watching ends with the object.
class ForeignWindowWatch {
public:
    ForeignWindowWatch(std::uintptr_t window, std::function<void(const QRect&)> changed);
    ~ForeignWindowWatch();
    ForeignWindowWatch(const ForeignWindowWatch&) = delete;
    ForeignWindowWatch& operator=(const ForeignWindowWatch&) = delete;

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

}  // namespace pendara::native
