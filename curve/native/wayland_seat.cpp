/*
 * Turns the events of one wl_seat into Qt's window-system events for the windows behind the
 * program's WaylandToplevels. The capabilities event decides whether a pointer and a keyboard
 * proxy exist, and their listeners get the seat as their data. An enter event names the surface
 * and so sets the target; the moves, buttons and keys after it carry no surface and go to that
 * target until a leave, a lost capability or forget() clears it. Keys need a keymap first, since
 * characters and modifiers are both read from the xkb state built from it, and mouse events carry
 * the same modifiers.
 */
#include "curve/native/wayland_seat.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include <linux/input-event-codes.h>

#include "curve/native/wayland_connection.h"
#include "curve/native/wayland_toplevel.h"

namespace pendara::native {

namespace {

// Every code outside the five named ones gives the same flag, so a press has one to set in
// buttons_ and its release one to clear.
Qt::MouseButton QtButton(std::uint32_t button) {
    switch (button) {
    case BTN_LEFT: return Qt::LeftButton;
    case BTN_RIGHT: return Qt::RightButton;
    case BTN_MIDDLE: return Qt::MiddleButton;
    case BTN_SIDE: return Qt::BackButton;
    case BTN_EXTRA: return Qt::ForwardButton;
    default: return Qt::ExtraButton4;
    }
}

// Qt's key for a keysym: the keys the toolkit tells apart by name, and any
// other that gives one character as that character's (Qt's letter keys are
// their capitals).
int QtKey(xkb_keysym_t sym, const QString& text) {
    // The named keys are matched by keysym before the text is looked at: Return, Escape, Tab and
    // BackSpace give control characters, which isPrint() refuses below.
    switch (sym) {
    case XKB_KEY_Return: return Qt::Key_Return;
    case XKB_KEY_KP_Enter: return Qt::Key_Enter;
    case XKB_KEY_Escape: return Qt::Key_Escape;
    case XKB_KEY_Tab: return Qt::Key_Tab;
    case XKB_KEY_BackSpace: return Qt::Key_Backspace;
    case XKB_KEY_Shift_L: case XKB_KEY_Shift_R: return Qt::Key_Shift;
    case XKB_KEY_Control_L: case XKB_KEY_Control_R: return Qt::Key_Control;
    case XKB_KEY_Alt_L: case XKB_KEY_Alt_R: return Qt::Key_Alt;
    default: break;
    }
    // The keysym for a gives "a", so 0x41, which is Qt::Key_A; "1" has no capital and stays 0x31,
    // Qt::Key_1. A key without a character, such as an arrow, ends as Key_unknown.
    if (text.size() == 1 && text.at(0).isPrint()) return text.at(0).toUpper().unicode();
    return Qt::Key_unknown;
}

// Adds the top left corner of the window's screen: (10, 20) on a screen that starts at (1920, 0)
// gives (1930, 20). This takes the surface to begin at the screen's corner, as a fullscreen one
// does. Without a screen the position is passed on as it is.
QPointF Global(const WaylandToplevel* t, double x, double y) {
    const QScreen* s = t->window() ? t->window()->screen() : nullptr;
    return QPointF(x, y) + (s ? QPointF(s->geometry().topLeft()) : QPointF());
}

// The window's cursor is hidden (the window's own or the program's).
bool CursorHidden(const QWindow* w) {
    // An override cursor decides alone: while one is set that is not blank, the window's own blank
    // cursor does not count.
    const QCursor* override = QGuiApplication::overrideCursor();
    if (override) return override->shape() == Qt::BlankCursor;
    return w && w->cursor().shape() == Qt::BlankCursor;
}

}  // namespace

// Nested in the class so that libwayland's plain C callbacks can reach its private members. They
// cast their data back to the seat, so no proxy may outlive it; the destructor sees to that.
struct WaylandSeat::Listeners {
    static void Capabilities(void* data, wl_seat*, std::uint32_t caps) {
        static_cast<WaylandSeat*>(data)->capabilities(caps);
    }
    static void Name(void*, wl_seat*, const char*) {}

    static void Enter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                      wl_fixed_t y) {
        auto* s = static_cast<WaylandSeat*>(data);
        s->pointerOver_ = s->connection_.toplevelOf(surface);
        // Wayland sends 24.8 fixed point: a raw 2688 is 10.5.
        s->x_ = wl_fixed_to_double(x);
        s->y_ = wl_fixed_to_double(y);
        WaylandToplevel* t = s->pointerOver_;
        if (!t || !t->window()) return;
        // Delivered at once: the toolkit may hide the cursor on entering.
        QWindowSystemInterface::handleEnterEvent<QWindowSystemInterface::SynchronousDelivery>(
            t->window(), QPointF(s->x_, s->y_), Global(t, s->x_, s->y_));
        // A null surface hides the pointer's image, and the request has to carry the serial of
        // this enter event. Asked after the delivery above, so that a cursor the toolkit has just
        // hidden is seen as such.
        if (CursorHidden(t->window())) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    }
    static void Leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        auto* s = static_cast<WaylandSeat*>(data);
        WaylandToplevel* t = s->pointerOver_;
        s->pointerOver_ = nullptr;
        // The buttons held go with the target, so that one whose release is never seen here does
        // not stay pressed in later moves.
        s->buttons_ = 0;
        if (t && t->window()) QWindowSystemInterface::handleLeaveEvent(t->window());
    }
    static void Motion(void* data, wl_pointer*, std::uint32_t time, wl_fixed_t x, wl_fixed_t y) {
        auto* s = static_cast<WaylandSeat*>(data);
        s->x_ = wl_fixed_to_double(x);
        s->y_ = wl_fixed_to_double(y);
        WaylandToplevel* t = s->pointerOver_;
        if (!t || !t->window()) return;
        QWindowSystemInterface::handleMouseEvent(t->window(), time, QPointF(s->x_, s->y_), Global(t, s->x_, s->y_),
                                                 Qt::MouseButtons(s->buttons_), Qt::NoButton, QEvent::MouseMove,
                                                 Qt::KeyboardModifiers(s->modifiers()));
    }
    static void Button(void* data, wl_pointer*, std::uint32_t, std::uint32_t time, std::uint32_t button,
                       std::uint32_t state) {
        auto* s = static_cast<WaylandSeat*>(data);
        WaylandToplevel* t = s->pointerOver_;
        const Qt::MouseButton b = QtButton(button);
        const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
        // Updated before the event is sent, because Qt wants the buttons as they are after the
        // change: with left held, pressing right reports both, and releasing left then reports
        // right alone. It is done without a target too, so that the state stays in step.
        s->buttons_ = pressed ? s->buttons_ | b : s->buttons_ & ~b;
        if (!t || !t->window()) return;
        QWindowSystemInterface::handleMouseEvent(t->window(), time, QPointF(s->x_, s->y_), Global(t, s->x_, s->y_),
                                                 Qt::MouseButtons(s->buttons_), b,
                                                 pressed ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                                                 Qt::KeyboardModifiers(s->modifiers()));
    }
    // Events that are not handed on still need a function, since libwayland aborts the program
    // when an event meets a null listener entry.
    static void Axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    static void Frame(void*, wl_pointer*) {}
    static void AxisSource(void*, wl_pointer*, std::uint32_t) {}
    static void AxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void AxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

    static void Keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
        auto* s = static_cast<WaylandSeat*>(data);
        // The descriptor is this side's to close whatever the format. A keymap of another format
        // leaves the present state in use.
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
            s->keymap(fd, size);
        close(fd);
    }
    static void KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
        auto* s = static_cast<WaylandSeat*>(data);
        s->keyboardOn_ = s->connection_.toplevelOf(surface);
        if (s->keyboardOn_ && s->keyboardOn_->window())
            QWindowSystemInterface::handleWindowActivated(s->keyboardOn_->window(), Qt::ActiveWindowFocusReason);
    }
    static void KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
        static_cast<WaylandSeat*>(data)->leaveKeyboard();
    }
    static void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key,
                    std::uint32_t state) {
        auto* s = static_cast<WaylandSeat*>(data);
        WaylandToplevel* t = s->keyboardOn_;
        // Without a keymap there is no state to look the key up in, and the key is dropped.
        if (!t || !t->window() || !s->state_) return;
        // Evdev's codes are xkb's less 8.
        const xkb_keycode_t code = key + 8;
        // The state is only read here. A key is not fed into it, since the compositor reports what
        // Shift and the like do to it in a modifiers event of its own.
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(s->state_, code);
        char utf8[16] = {};
        xkb_state_key_get_utf8(s->state_, code, utf8, sizeof utf8);
        const QString text = QString::fromUtf8(utf8);
        const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
        QWindowSystemInterface::handleKeyEvent(t->window(), time, pressed ? QEvent::KeyPress : QEvent::KeyRelease,
                                               QtKey(sym, text), Qt::KeyboardModifiers(s->modifiers()), text);
    }
    static void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                          std::uint32_t locked, std::uint32_t group) {
        auto* s = static_cast<WaylandSeat*>(data);
        // The masks replace the state's own instead of adding to them. The event has a single
        // group, which goes in as the locked layout, with 0 for the depressed and latched ones.
        if (s->state_) xkb_state_update_mask(s->state_, depressed, latched, locked, 0, 0, group);
    }
    static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
};

WaylandSeat::WaylandSeat(WaylandConnection& connection, wl_seat* seat) : connection_(connection), seat_(seat) {
    // Static because libwayland keeps the pointer to the table and copies nothing.
    static const wl_seat_listener kListener = {Listeners::Capabilities, Listeners::Name};
    wl_seat_add_listener(seat_, &kListener, this);
}

WaylandSeat::~WaylandSeat() {
    if (pointer_) wl_pointer_destroy(pointer_);
    if (keyboard_) wl_keyboard_destroy(keyboard_);
    wl_seat_destroy(seat_);
    // The xkb objects are let go in the reverse order of their making: the state was made from the
    // keymap, and the keymap in the context.
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (xkb_) xkb_context_unref(xkb_);
}

// To be called while the toplevel still exists: both fields are plain pointers to it, and
// leaveKeyboard() asks it for its window.
void WaylandSeat::forget(const WaylandToplevel* t) {
    if (pointerOver_ == t) pointerOver_ = nullptr;
    if (keyboardOn_ == t) leaveKeyboard();
}

// The keyboard's window is no longer the active one, unless another came
// meanwhile (Qt's own, through its connection).
void WaylandSeat::leaveKeyboard() {
    // Read before the target is cleared. The check against focusWindow() matters because
    // activating null would take the focus from whichever window has it by then.
    QWindow* left = keyboardOn_ ? keyboardOn_->window() : nullptr;
    keyboardOn_ = nullptr;
    if (left && QGuiApplication::focusWindow() == left)
        QWindowSystemInterface::handleWindowActivated(nullptr, Qt::ActiveWindowFocusReason);
}

// Each event gives the whole set, not a change to it, so it is compared with the proxies that
// exist: a device is made when new, destroyed when gone and otherwise left alone. The same set
// twice makes no second proxy.
void WaylandSeat::capabilities(std::uint32_t caps) {
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER, keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !pointer_) {
        // The entries stand in the order of the protocol's events. The null is in the place of
        // axis_value120, which comes only from version 8 on, so the seat has to be bound below
        // that.
        static const wl_pointer_listener kListener = {
            Listeners::Enter, Listeners::Leave,      Listeners::Motion,   Listeners::Button,       Listeners::Axis,
            Listeners::Frame, Listeners::AxisSource, Listeners::AxisStop, Listeners::AxisDiscrete, nullptr};
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &kListener, this);
    } else if (!pointer && pointer_) {
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
        pointerOver_ = nullptr;
    }
    if (keyboard && !keyboard_) {
        static const wl_keyboard_listener kListener = {Listeners::Keymap, Listeners::KeyboardEnter,
                                                       Listeners::KeyboardLeave, Listeners::Key,
                                                       Listeners::Modifiers, Listeners::RepeatInfo};
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kListener, this);
    } else if (!keyboard && keyboard_) {
        wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
        keyboardOn_ = nullptr;
    }
}

void WaylandSeat::keymap(int fd, std::uint32_t size) {
    // A private mapping, since from wl_seat version 7 on a shared one may fail.
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) return;
    if (!xkb_) xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The keymap's text, without the terminating zero the compositor sends.
    const char* text = static_cast<const char*>(map);
    // The length is bounded by the mapping: a text of 100 bytes with its zero has size 101 and
    // gives 100, and one without a zero ends at size.
    xkb_keymap* km = xkb_ ? xkb_keymap_new_from_buffer(xkb_, text, strnlen(text, size), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                       XKB_KEYMAP_COMPILE_NO_FLAGS)
                          : nullptr;
    munmap(map, size);
    // The old keymap and state go only once the new one has compiled; after a failure the keys go
    // on with the old ones. A new state has no modifiers set until the next modifiers event.
    if (!km) return;
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = km;
    state_ = xkb_state_new(keymap_);
}

int WaylandSeat::modifiers() const {
    if (!state_) return Qt::NoModifier;
    int m = Qt::NoModifier;
    auto active = [this](const char* name) {
        // Effective counts modifiers that are depressed, latched or locked. The result is -1 for a
        // name the keymap does not have, which the comparison takes as not held.
        return xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    if (active(XKB_MOD_NAME_SHIFT)) m |= Qt::ShiftModifier;
    if (active(XKB_MOD_NAME_CTRL)) m |= Qt::ControlModifier;
    if (active(XKB_MOD_NAME_ALT)) m |= Qt::AltModifier;
    if (active(XKB_MOD_NAME_LOGO)) m |= Qt::MetaModifier;
    return m;
}

}  // namespace pendara::native
