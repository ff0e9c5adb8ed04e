// Pendara.scr: the screen saver. The system starts it with "/S" (run), "/C"
// (settings) or "/P" (a preview of its own, which it does not offer).
#include <QApplication>
#include <QFont>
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
    // Taken before Qt removes the options it knows from argv.
    const std::string commandLine = CommandLine(argc, argv);
    QApplication app(argc, argv);
    pendara::InstallFontSubstitutes();
    QApplication::setFont(QFont(QString::fromUtf8(pendara::kProportionalGothic), 9));
    pendara::tk::App::SetTitle("Pendara");
    pendara::tk::App::SetVersion({PENDARA_VERSION_MAJOR, PENDARA_VERSION_MINOR, PENDARA_VERSION_PATCH});
    pendara::tk::App::Dispatch([&] { pendara::Main(commandLine); });
    return pendara::tk::App::Run();
}
