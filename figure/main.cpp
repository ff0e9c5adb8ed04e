// Pendara': the drawing program. It opens its main window and runs until
// that window closes.
#include "curve/toolkit/app.h"
#include "figure/form1.h"
#include "figure/program.h"

int main(int argc, char** argv) {
    using pendara::toolkit::App;
    const auto app = App::Open(argc, argv);
    App::SetDesktopEntry("pendara");
    App::UseProgramFonts();
    App::SetTitle(pendara::figure::kApplicationTitle);
    App::SetVersion({PENDARA_VERSION_MAJOR, PENDARA_VERSION_MINOR, PENDARA_VERSION_PATCH});
    pendara::figure::TheForm1().Show();
    return App::Run();
}
