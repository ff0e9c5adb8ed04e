#pragma once
// A screen-saver host (xscreensaver) starts the saver with "-root" or
// "-window-id ID" (or the same with two dashes), or names its window in XSCREENSAVER_WINDOW, and expects
// the saver to draw into that window until it is killed. The host handles
// input, locking and every monitor itself.

#include <cstdint>
#include <optional>
#include <string_view>

namespace pendara {

// The host's window for this command line: the ID after "-window-id"
// (hexadecimal with 0x, or decimal); for "-root", or for an empty command
// line, the window named by the host's variable (hostVariable, may be null);
// for "-root" without it, 0 (the root window). Nothing for every other
// command line, whose switches work as the system's screen-saver start asks.
std::optional<std::uintptr_t> HostWindow(std::string_view commandLine, const char* hostVariable);

// The saver window drawn into the host's window, at its size, with the
// settings as the start-up read them. The cursor, the stacking, the input
// method and the ways out belong to the host: none of them is touched.
bool RunHosted(std::uintptr_t window);

}  // namespace pendara
