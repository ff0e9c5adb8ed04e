// Pendara.scr: the screen saver. The system starts it with "/S" (run), "/C"
// (settings) or "/P" (a preview of its own, which it does not offer).
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "curve/toolkit/app.h"
#include "saver/host.h"
#include "saver/startup.h"

namespace {

// The program's own words of its command line, as one text.
std::string CommandLine(const std::vector<std::string>& words) {
    std::string line;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) line += ' ';
        line += words[i];
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    using pendara::toolkit::App;
    // Its messages name it as it was started, also those said before Qt.
    App::SetProgramName(argv[0]);
    const App::Version version{PENDARA_VERSION_MAJOR, PENDARA_VERSION_MINOR, PENDARA_VERSION_PATCH};
    if (const auto status = App::AnswerHelpOrVersion(
            argc, argv, [] { return pendara::saver::Usage(App::ProgramName()); }, version))
        return *status;
    // Qt's own options (-display :1 /C) are not the mode's: the switch is
    // read from what Qt leaves, before Qt takes it out of argv.
    const std::string commandLine = CommandLine(App::ProgramArguments(argc, argv));
    const pendara::saver::StartMode mode = pendara::saver::ChooseStart(commandLine, std::getenv("XSCREENSAVER_WINDOW"));
    // "/P" opens nothing: it needs no display, and a bad request of a host
    // is said without one.
    if (!pendara::saver::NeedsDisplay(mode)) return pendara::saver::Start(mode);
    const bool hosted = mode.opens == pendara::saver::StartMode::Opens::HostWindow;
    if (hosted && !(pendara::saver::PrepareHostDisplay() && pendara::saver::PrepareHostWindow(mode.window, argc, argv))) return 1;
    const auto app = App::Open(argc, argv);
    // A Wayland desktop names a window after the menu entry that starts
    // it: the settings entry for the dialog and its preview, the saver's
    // own name for the saver.
    App::SetDesktopEntry(mode.opens == pendara::saver::StartMode::Opens::Dialog ? "pendara-saver-settings"
                                                                                : "pendara-saver");
    if (hosted && !pendara::saver::HostPlatformUsable(App::PlatformName())) return 1;
    App::UseProgramFonts();
    App::SetTitle("Pendara");
    App::SetVersion(version);
    // A start-up that fails before it has opened anything ends the run so.
    int status = 1;
    App::Dispatch([&] { status = pendara::saver::Start(mode); });
    if (status != 0 && !App::Ended()) return status;
    return App::Run();
}
