// Pendara.scr: the screen saver. The system starts it with "/S" (run), "/C"
// (settings) or "/P" (a preview of its own, which it does not offer).
#include <cstdlib>
#include <string>

#include "curve/toolkit/app.h"
#include "saver/startup.h"

namespace {

// What follows the program's own name, as one text.
std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    using pendara::toolkit::App;
    // Its messages name it as it was started, also those said before Qt.
    App::SetProgramName(argv[0]);
    // Taken before Qt removes the options it knows from argv.
    const std::string commandLine = CommandLine(argc, argv);
    const pendara::saver::StartMode mode = pendara::saver::ChooseStart(commandLine, std::getenv("XSCREENSAVER_WINDOW"));
    // "/P" opens nothing: it needs no display, and a bad request of a host
    // is said without one.
    if (!pendara::saver::NeedsDisplay(mode)) return pendara::saver::Start(mode);
    const bool hosted = mode.opens == pendara::saver::StartMode::Opens::HostWindow;
    if (hosted && !pendara::saver::PrepareHostDisplay()) return 1;
    const auto app = App::Open(argc, argv);
    // Its only menu entry is the settings one.
    App::SetDesktopEntry("pendara-saver-settings");
    if (hosted && !pendara::saver::HostPlatformUsable(App::PlatformName())) return 1;
    App::UseProgramFonts();
    App::SetTitle("Pendara");
    App::SetVersion({PENDARA_VERSION_MAJOR, PENDARA_VERSION_MINOR, PENDARA_VERSION_PATCH});
    // A start-up that fails before it has opened anything ends the run so.
    int status = 1;
    App::Dispatch([&] { status = pendara::saver::Start(mode); });
    if (status != 0 && !App::Ended()) return status;
    return App::Run();
}
