// The settings dialog in a process of its own, for the tests that kill it or
// race two of them: loads the dialog over FOLDER/Pendara.ini, types the four
// box texts, picks a precision and a colour speed, says "ready" on stdout,
// then (with --wait, once a byte arrives on stdin) presses OK.
//   ok_helper FOLDER M N YS XS PRECISION SPEED [--wait]
// Exit status 0 when OK wrote and ended the program; 3 when a message said
// why not (on stderr); 2 for a wrong command line.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "curve/app.h"
#include "curve/msgbox.h"
#include "saver/form2.h"
#include "saver/program.h"
#include "saver/saver_settings.h"

int main(int argc, char** argv) {
    if (argc < 8) {
        std::fprintf(stderr, "usage: ok_helper FOLDER M N YS XS PRECISION SPEED [--wait]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    using namespace pendara;
    SetExeFolderForTesting(std::string(argv[1]));
    tk::App::SetModalDriver([](tk::Form& shown) {
        if (auto* box = dynamic_cast<tk::MessageBoxForm*>(&shown)) std::fprintf(stderr, "%s\n", box->Text().c_str());
    });
    const bool wait = argc > 8 && std::string(argv[8]) == "--wait";
    Form2& dialog = TheDialog();
    tk::App::Dispatch([&] {
        dialog.Load();
        dialog.Show();
        dialog.Text1.Type(argv[2]);
        dialog.Text2.Type(argv[3]);
        dialog.Text3.Type(argv[4]);
        dialog.Text4.Type(argv[5]);
        dialog.Combo1.Pick(std::atoi(argv[6]));
        dialog.SPD(std::atoi(argv[7])).Press();
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        if (wait) {
            char go;
            if (::read(STDIN_FILENO, &go, 1) != 1) return;
        }
        dialog.Command1.Press();
    });
    return tk::App::Ended() ? 0 : 3;
}
