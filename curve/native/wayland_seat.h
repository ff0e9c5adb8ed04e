#pragma once
// The pointer and the keyboard of a seat on the program's own Wayland
// connection, handed to the Qt windows that its WaylandToplevels stand for
// as Qt's platform hands on the input to its own surfaces: the pointer's
// entering, moves, buttons and leaving; the keyboard's focus, and each key
// with its character as the compositor's keymap gives it. A window whose
// cursor is hidden gets no cursor from the compositor while the pointer is
// over it.

#include <cstdint>

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace pendara::native {

class WaylandConnection;
class WaylandToplevel;

class WaylandSeat {
public:
    WaylandSeat(WaylandConnection& connection, wl_seat* seat);
    ~WaylandSeat();
    WaylandSeat(const WaylandSeat&) = delete;
    WaylandSeat& operator=(const WaylandSeat&) = delete;

    // The window goes: no more input for it.
    void forget(const WaylandToplevel* t);

private:
    struct Listeners;
    void capabilities(std::uint32_t caps);
    void keymap(int fd, std::uint32_t size);
    int modifiers() const;
    void leaveKeyboard();

    WaylandConnection& connection_;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    WaylandToplevel* pointerOver_ = nullptr;
    WaylandToplevel* keyboardOn_ = nullptr;
    double x_ = 0, y_ = 0;  // the pointer on pointerOver_
    int buttons_ = 0;       // Qt's buttons held
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

}  // namespace pendara::native
