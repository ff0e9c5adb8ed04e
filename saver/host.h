#pragma once
// A screen-saver host (xscreensaver) starts the saver with "-root" or
// "-window-id ID" (or the same with two dashes), or names its window in
// XSCREENSAVER_WINDOW, and expects the saver to draw into that window until
// it is killed. The host handles input, locking and every monitor itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pendara::saver {

// What a host asks for: the window to draw into (0: the root window), or
// why the request cannot be used.
struct HostRequest {
    std::uintptr_t window = 0;
    std::string error;  // empty: the request is sound
    bool operator==(const HostRequest&) const = default;
};

// The host's request on this command line. Its options count wherever they
// stand (a host may put others before them); the first of them decides:
// "-window-id" takes the word after it as the window's ID (hexadecimal with
// 0x, or decimal; a missing or unusable one is an error); "-root" takes the
// window named by the host's variable (hostVariable, may be null), or the
// root window without it. An empty command line with that variable set is a
// request for its window too. Nothing for every other command line, whose
// switches work as the system's screen-saver start asks.
std::optional<HostRequest> HostWindow(std::string_view commandLine, const char* hostVariable);

// Before the toolkit opens the display: whether the host's window (0: the
// root window) can be drawn into. One that is not there, is a pixmap, takes
// input only or lies on a screen the windows cannot be drawn on is refused
// with a message. One on another screen of the display than the one named
// (by Qt's -display in argv, else DISPLAY) becomes the run's screen (the
// name is changed to it), since the saver window must be on the host
// window's screen.
bool PrepareHostWindow(std::uintptr_t window, int argc, char** argv);

// The saver window drawn into the host's window with the settings as the
// start-up read them: the picture of the whole screen the window lies on,
// scaled down into a smaller window, following the window's size. The
// cursor, the stacking, the input method and the ways out belong to the
// host: none of them is touched.
bool RunHosted(std::uintptr_t window);

}  // namespace pendara::saver
