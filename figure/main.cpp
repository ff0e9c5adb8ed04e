// Pendara': the drawing program. It opens its main window and runs until
// that window closes.
#include <QApplication>
#include <QFont>

#include "curve/app.h"
#include "curve/fonts.h"
#include "figure/form1.h"
#include "figure/program.h"

int main(int argc, char** argv) {
    const auto app = pendara::tk::App::Open(argc, argv);
    // Its menu entry (pendara.desktop): a Wayland desktop finds the
    // windows' icon and name there.
    QGuiApplication::setDesktopFileName(QStringLiteral("pendara"));
    pendara::InstallFontSubstitutes();
    QApplication::setFont(QFont(QString::fromUtf8(pendara::kProportionalGothic), 9));
    pendara::tk::App::SetTitle(pendara::figure::kApplicationTitle);
    pendara::tk::App::SetVersion({PENDARA_VERSION_MAJOR, PENDARA_VERSION_MINOR, PENDARA_VERSION_PATCH});
    pendara::figure::TheForm1().Show();
    return pendara::tk::App::Run();
}
