// Pendara': the drawing program. It opens its main window and runs until
// that window closes.
#include <string>

#include "curve/toolkit/app.h"
#include "figure/form1.h"
#include "figure/program.h"

namespace {

std::string Usage(const std::string& program) {
    return "Usage: " + program + "\n"
           "       " + program + " -h | --help | --version\n"
           "Pendara', a program that draws Lissajous figures, x = cos(m t), y = sin(n t):\n"
           "it opens its main window, where m and n are entered, and draws the figure\n"
           "on a board that can be printed. It takes no other options.\n"
           "  -h, --help  show this text\n"
           "  --version   show the version\n";
}

}  // namespace

int main(int argc, char** argv) {
    using pendara::toolkit::App;
    const App::Version version{PENDARA_VERSION_MAJOR, PENDARA_VERSION_MINOR, PENDARA_VERSION_PATCH};
    // Answered before App::Open, so a call for help or the version ends here with its status and
    // no window is made.
    if (const auto status = App::AnswerHelpOrVersion(
            argc, argv, [] { return Usage(App::ProgramName()); }, version))
        return *status;
    const auto app = App::Open(argc, argv);
    App::SetDesktopEntry("pendara");
    App::UseProgramFonts();
    // Title and version must be set before the about box can be opened, as it reads both from App.
    App::SetTitle(pendara::figure::kApplicationTitle);
    App::SetVersion(version);
    // The first call to TheForm1 constructs the window, so it has to come after App::Open. The
    // window then stays in use while App::Run runs, and Run's result becomes the exit status.
    pendara::figure::TheForm1().Show();
    return App::Run();
}
