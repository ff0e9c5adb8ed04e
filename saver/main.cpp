// Pendara.scr: the screen saver. The system starts it with "/S" (run), "/C"
// (settings) or "/P" (a preview of its own, which it does not offer).
#include <QApplication>
#include <QFont>
#include <cstdlib>
#include <string>

#include "curve/app.h"
#include "curve/fonts.h"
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
    // Its messages name it as it was started, also those said before Qt.
    pendara::tk::App::SetProgramName(argv[0]);
    // Taken before Qt removes the options it knows from argv.
    const std::string commandLine = CommandLine(argc, argv);
    const pendara::StartMode mode = pendara::ChooseStart(commandLine, std::getenv("XSCREENSAVER_WINDOW"));
    // "/P" opens nothing: it needs no display, and a bad request of a host
    // is said without one.
    if (!pendara::NeedsDisplay(mode)) return pendara::Start(mode);
    const bool hosted = mode.opens == pendara::StartMode::Opens::HostWindow;
    if (hosted && !pendara::PrepareHostDisplay()) return 1;
    const auto app = pendara::tk::App::Open(argc, argv);
    // Its only menu entry is the settings one; a Wayland desktop finds the
    // windows' icon and name there.
    QGuiApplication::setDesktopFileName(QStringLiteral("pendara-saver-settings"));
    if (hosted && !pendara::HostPlatformUsable(QGuiApplication::platformName().toStdString())) return 1;
    pendara::InstallFontSubstitutes();
    QApplication::setFont(QFont(QString::fromUtf8(pendara::kProportionalGothic), 9));
    pendara::tk::App::SetTitle("Pendara");
    pendara::tk::App::SetVersion({PENDARA_VERSION_MAJOR, PENDARA_VERSION_MINOR, PENDARA_VERSION_PATCH});
    // A start-up that fails before it has opened anything ends the run so.
    int status = 1;
    pendara::tk::App::Dispatch([&] { status = pendara::Start(mode); });
    if (status != 0 && !pendara::tk::App::Ended()) return status;
    return pendara::tk::App::Run();
}
