/*
 * Turns a command line into one start of the program and its exit status. ChooseStart reduces the
 * command line and the host's variable to a StartMode, and Start takes that value, fills the
 * shared settings object from the ini section and only then opens what the mode names. Because the
 * choice reads no settings and opens nothing, NeedsDisplay and the two host checks can be asked
 * between the two steps. Main chains both steps without those checks, so its caller has to have
 * made them.
 */
#include "saver/startup.h"

#include <cstdio>
#include <cstdlib>

#include "curve/toolkit/app.h"
#include "curve/model/number_error.h"
#include "saver/cover.h"
#include "saver/form2.h"
#include "saver/host.h"
#include "saver/program.h"
#include "saver/saver_settings.h"
#include "saver/whole_text.h"

namespace pendara::saver {
namespace {

// The start-up reads the section under this name; the dialog says "Data".
constexpr std::string_view kSection = "DATA";
// A slash and one letter: whatever follows is cut off, so "/C:1234" counts as "/C".
constexpr std::size_t kSwitchLength = 2;

// The key's value converted by `convert`; where the text is missing, no
// number or out of range, the installed file's starting value.
template <class Convert>
auto ReadOrStart(std::string_view key, Convert convert) {
    try {
        // The converters refuse an empty text with NumberError as well, so an absent value ends in
        // the same handler as "abc" or, for an integer field, 40000.
        return convert(ReadIniValue(kSection, key));
    } catch (const model::NumberError&) {
        // Outside the try, so an error here reaches the caller: each key read this way needs a
        // valid number in kStartingValues.
        return convert(StartingText(key));
    }
}

StartMode Opening(StartMode::Opens opens, std::uintptr_t window = 0, std::string error = {}) {
    return {opens, window, std::move(error)};
}

}  // namespace

std::string_view StartingText(std::string_view key) {
    // Keys are compared exactly, case included; an unknown key gives the empty text.
    for (const StartingValue& v : kStartingValues)
        if (v.key == key) return v.text;
    return {};
}

std::string Usage(std::string_view program) {
    const std::string p(program);
    return "Usage: " + p + " [/S | /C | /P]\n"
           "       " + p + " -root | -window-id ID\n"
           "       " + p + " -h | --help | --version\n"
           "The Lissajous figure screen saver (Pendara.scr).\n"
           "  /S             run full screen until a key, a click or a sideways move of\n"
           "                 the mouse ends it; so does any other command line, or none\n"
           "  /C             open the settings dialog, with its preview\n"
           "  /P             the system's preview request: ends at once\n"
           "  -root          draw into the window of an X screen-saver host (xscreensaver):\n"
           "                 the window XSCREENSAVER_WINDOW names, else the root window\n"
           "  -window-id ID  draw into the X window ID (decimal, or hexadecimal with 0x)\n"
           "  -h, --help     show this text\n"
           "  --version      show the version\n"
           "A switch's letter may be given in either case; -root and -window-id may also\n"
           "be written with two dashes.\n"
           "Settings: Pendara.ini beside the program (" + InstalledIniFilePath() + ").\n"
           "Where that file or its folder cannot be written, OK in the settings dialog\n"
           "writes the user's own copy, ${XDG_CONFIG_HOME:-~/.config}/pendara/Pendara.ini,\n"
           "and the saver and the dialog read that copy from then on.\n";
}

std::string ModeSwitch(std::string_view commandLine) {
    const std::size_t first = commandLine.find_first_not_of(' ');
    // The npos case is kept apart because substr would throw for a start beyond the end. "  /cfg"
    // gives "/c" here and "/C" after the loop.
    std::string mode(first == std::string_view::npos ? std::string_view() : commandLine.substr(first, kSwitchLength));
    for (char& c : mode)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return mode;
}

StartMode ChooseStart(std::string_view commandLine, const char* hostVariable) {
    using Opens = StartMode::Opens;
    // A host's request is looked at before the switches, so it wins over a "/P" or "/C" on the
    // same command line.
    if (const auto host = HostWindow(commandLine, hostVariable)) {
        if (!host->error.empty()) return Opening(Opens::BadHostRequest, 0, host->error);
        return Opening(Opens::HostWindow, host->window);
    }
    const std::string mode = ModeSwitch(commandLine);
    if (mode == "/P") return Opening(Opens::Nothing);
    if (mode == "/C") return Opening(Opens::Dialog);
    return Opening(Opens::Saver);
}

bool NeedsDisplay(const StartMode& mode) {
    return mode.opens != StartMode::Opens::Nothing && mode.opens != StartMode::Opens::BadHostRequest;
}

bool PrepareHostDisplay() {
    const char* display = std::getenv("DISPLAY");
    // A DISPLAY that is set but empty counts as none.
    if (!display || !*display) {
        std::fprintf(stderr, "%s: -root and -window-id draw into the window of an X screen-saver host "
                             "(xscreensaver), and there is no X display here (DISPLAY is not set)\n",
                     toolkit::App::ProgramName());
        return false;
    }
    // The 1 replaces a value the user has already set. Qt reads the variable while the application
    // object is built, so it has to be in place before that.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

bool HostPlatformUsable(std::string_view platformName) {
    if (platformName == "xcb") return true;
    // The view need not end in a null character, hence the explicit length with "%.*s".
    std::fprintf(stderr, "%s: -root and -window-id draw into the window of an X screen-saver host "
                         "(xscreensaver), and this run's windows are not X11 ones (platform \"%.*s\")\n",
                 toolkit::App::ProgramName(), static_cast<int>(platformName.size()), platformName.data());
    return false;
}

int Start(const StartMode& mode) {
    SaverSettings& s = TheSettings();
    s.S = ReadOrStart("S", WholeTextToSingle);
    s.N = ReadOrStart("N", WholeTextToSingle);
    s.M = ReadOrStart("M", WholeTextToSingle);
    // Kept as the text: the saver window converts it at each use. Only a
    // missing one takes the starting value.
    std::string ys = ReadIniValue(kSection, "Ys");
    // Only emptiness is tested, so a text such as "abc" is kept as it stands.
    s.Ys = ys.empty() ? std::string(StartingText("Ys")) : std::move(ys);
    s.Xs = ReadOrStart("Xs", WholeTextToInteger);
    s.Hs = ReadOrStart("Hs", WholeTextToInteger);

    switch (mode.opens) {
    case StartMode::Opens::Nothing:
        return 0;
    case StartMode::Opens::BadHostRequest:
        std::fprintf(stderr, "%s: %s\n", toolkit::App::ProgramName(), mode.error.c_str());
        return 1;
    case StartMode::Opens::HostWindow:
        if (RunHosted(mode.window)) return 0;
        // 0 stands for the root window, so there is no window number to print.
        if (mode.window == 0)
            std::fprintf(stderr, "%s: no root window to draw into\n", toolkit::App::ProgramName());
        else
            std::fprintf(stderr, "%s: no window 0x%lx to draw into\n", toolkit::App::ProgramName(),
                         static_cast<unsigned long>(mode.window));
        return 1;
    case StartMode::Opens::Dialog:
        TheDialog().Load();
        TheDialog().Show();
        return 0;
    case StartMode::Opens::Saver:
        ShowSaverOnEveryScreen();
        return 0;
    }
    // Reached only by a value that is none of the enumerators, since each case returns.
    return 0;
}

int Main(std::string_view commandLine) { return Start(ChooseStart(commandLine, std::getenv("XSCREENSAVER_WINDOW"))); }

}  // namespace pendara::saver
