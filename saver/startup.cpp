#include "saver/startup.h"

#include <cstdio>
#include <cstdlib>

#include "curve/number_error.h"
#include "saver/form1.h"
#include "saver/form2.h"
#include "saver/host.h"
#include "saver/program.h"
#include "saver/saver_settings.h"
#include "saver/whole_text.h"

namespace pendara {
namespace {

// The start-up reads the section under this name; the dialog says "Data".
constexpr std::string_view kSection = "DATA";
constexpr std::size_t kSwitchLength = 2;

// The key's value converted by `convert`; where the text is missing, no
// number or out of range, the installed file's starting value.
template <class Convert>
auto ReadOrStart(std::string_view key, Convert convert) {
    try {
        return convert(ReadIniValue(kSection, key));
    } catch (const NumberError&) {
        return convert(StartingText(key));
    }
}

}  // namespace

std::string_view StartingText(std::string_view key) {
    for (const StartingValue& v : kStartingValues)
        if (v.key == key) return v.text;
    return {};
}

std::string ModeSwitch(std::string_view commandLine) {
    const std::size_t first = commandLine.find_first_not_of(' ');
    std::string mode(first == std::string_view::npos ? std::string_view() : commandLine.substr(first, kSwitchLength));
    for (char& c : mode)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return mode;
}

void Main(std::string_view commandLine) {
    SaverSettings& s = TheSettings();
    s.S = ReadOrStart("S", WholeTextToSingle);
    s.N = ReadOrStart("N", WholeTextToSingle);
    s.M = ReadOrStart("M", WholeTextToSingle);
    // Kept as the text: the saver window converts it at each use. Only a
    // missing one takes the starting value.
    std::string ys = ReadIniValue(kSection, "Ys");
    s.Ys = ys.empty() ? std::string(StartingText("Ys")) : std::move(ys);
    s.Xs = ReadOrStart("Xs", WholeTextToInteger);
    s.Hs = ReadOrStart("Hs", WholeTextToInteger);

    if (const auto host = HostWindow(commandLine, std::getenv("XSCREENSAVER_WINDOW"))) {
        if (!RunHosted(*host)) std::fprintf(stderr, "Pendara.scr: no window 0x%lx to draw into\n", static_cast<unsigned long>(*host));
        return;
    }
    const std::string mode = ModeSwitch(commandLine);
    if (mode == "/P") return;
    if (mode == "/C") {
        TheDialog().Load();
        TheDialog().Show();
        return;
    }
    TheSaverWindow().Load();
    TheSaverWindow().Show();
}

}  // namespace pendara
