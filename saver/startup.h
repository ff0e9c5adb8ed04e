#pragma once
// The start-up of Pendara.scr: the settings from Pendara.ini, then the
// command line's switch picks the saver, the settings dialog or nothing.

#include <array>
#include <string>
#include <string_view>

namespace pendara {

// The values the installed Pendara.ini starts with (the same texts, in the
// order the dialog writes them). A key of the file that is missing, holds no
// number or holds one beyond its field's range takes its value from here, so
// that the saver starts and the dialog opens whatever the file holds.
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

// The first two characters of the command line after its leading spaces,
// upper-cased: "/S", "/C", "/P" or anything else.
std::string ModeSwitch(std::string_view commandLine);

// Fills the saver settings from the file, then: "/P" opens nothing, "/C"
// loads and shows the settings dialog, everything else the saver window.
// commandLine: what follows the program's own name.
void Main(std::string_view commandLine);

}  // namespace pendara
