#pragma once
// The start-up of Pendara.scr: the settings from Pendara.ini, then the
// command line's switch picks the saver, the settings dialog or nothing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pendara::saver {

// The values the installed Pendara.ini starts with (the same texts, in the
// order the dialog writes them). A key of the file that is missing, holds no
// number or holds one beyond its field's range takes its value from here, so
// that the saver starts and the dialog opens whatever the file holds (the
// dialog's boxes show the file's own texts, not these).
struct StartingValue {
    std::string_view key;
    std::string_view text;
};
inline constexpr std::array<StartingValue, 6> kStartingValues{{
    {"M", "6"},
    {"N", "8"},
    {"S", "0.5"},
    {"Ys", "30"},
    {"Xs", "45"},
    {"Hs", "2"},
}};
std::string_view StartingText(std::string_view key);

// The text of --help for the program started as `program`: its switches,
// and where its settings file is.
std::string Usage(std::string_view program);

// The first two characters of the command line after its leading spaces,
// upper-cased: "/S", "/C", "/P" or anything else.
std::string ModeSwitch(std::string_view commandLine);

// What a start will open, from the command line (the program's own words,
// Qt's options taken out) and the host's variable
// (XSCREENSAVER_WINDOW, may be null) alone. Decided before anything else:
// "/P" needs no display, and a host's window needs an X display.
struct StartMode {
    enum class Opens { Nothing, Saver, Dialog, HostWindow, BadHostRequest };
    Opens opens = Opens::Saver;
    std::uintptr_t window = 0;  // HostWindow: the host's window, 0 for the root window
    std::string error;          // BadHostRequest: what is wrong with it
};
StartMode ChooseStart(std::string_view commandLine, const char* hostVariable);
bool NeedsDisplay(const StartMode& mode);

// Before the application object of a start drawn into a host's window: such
// a window is an X window, so the start runs on X11 whatever the session
// prefers. False, after saying why on stderr, where there is no X display
// or the windows of this run are not X11 ones (platformName, once known).
bool PrepareHostDisplay();
bool HostPlatformUsable(std::string_view platformName);

// The start-up: fills the saver settings from the file, then opens what the
// mode asks for: nothing ("/P"), the settings dialog ("/C"), the saver drawn
// into a host's window, or the saver window with the other screens covered. Gives the exit status for a
// start that ends here: 0, or 1 after a message on stderr when the host's
// request cannot be met.
int Start(const StartMode& mode);
// The same for a command line (what follows the program's own name) and the
// host's variable as the environment holds it.
int Main(std::string_view commandLine);

}  // namespace pendara::saver
