// The settings dialog and the start-up in a process of their own, for the
// tests that kill OK, race two of them or run them as another user, with
// FOLDER standing for the executable's folder:
//   ok_helper FOLDER ok M N YS XS PRECISION SPEED [--wait]
//     loads the dialog, types the four box texts, picks a precision entry
//     and a colour-speed button, says "ready" on stdout, then (with --wait,
//     once a byte arrives on stdin) presses OK;
//   ok_helper FOLDER show
//     loads the dialog and prints the four boxes, the precision entry and
//     the pressed colour-speed button, one a line;
//   ok_helper FOLDER startup
//     runs the start-up with "/P" and prints S, N, M, Ys, Xs and Hs.
// Then the file in use on the last line. Exit status 0 when it went
// through (OK wrote and ended the program), 3 when a message box said why
// not (on stderr), 2 for a wrong command line.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "curve/toolkit/app.h"
#include "curve/toolkit/msgbox.h"
#include "curve/model/numbers.h"
#include "saver/form2.h"
#include "saver/program.h"
#include "saver/saver_settings.h"
#include "saver/startup.h"

namespace {

using namespace pendara;

int Usage() {
    std::fprintf(stderr, "usage: ok_helper FOLDER ok M N YS XS PRECISION SPEED [--wait]\n"
                         "       ok_helper FOLDER show|startup\n");
    return 2;
}

void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

int PressOk(saver::Form2& dialog, char** values, bool wait) {
    toolkit::App::Dispatch([&] {
        dialog.Text1.Type(values[0]);
        dialog.Text2.Type(values[1]);
        dialog.Text3.Type(values[2]);
        dialog.Text4.Type(values[3]);
        dialog.Combo1.Pick(std::atoi(values[4]));
        dialog.SPD(std::atoi(values[5])).Press();
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        if (wait) {
            char go;
            if (::read(STDIN_FILENO, &go, 1) != 1) return;
        }
        dialog.Command1.Press();
    });
    return toolkit::App::Ended() ? 0 : 3;
}

int Show(saver::Form2& dialog) {
    for (toolkit::TextBox* box : {&dialog.Text1, &dialog.Text2, &dialog.Text3, &dialog.Text4}) Print(box->Text());
    Print(std::to_string(dialog.Combo1.ListIndex()));
    for (int i = 0; i <= 3; ++i)
        if (dialog.SPD(i).Value()) Print(std::to_string(i));
    return 0;
}

int StartUp() {
    saver::Main("/P");
    const saver::SaverSettings& s = saver::TheSettings();
    Print(model::Text32(s.S));
    Print(model::Text32(s.N));
    Print(model::Text32(saver::MAsSingle(s)));
    Print(std::holds_alternative<std::string>(s.Ys) ? std::get<std::string>(s.Ys) : model::Text64(std::get<double>(s.Ys)));
    Print(std::to_string(s.Xs));
    Print(std::to_string(s.Hs));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string mode = argv[2];
    if (mode == "ok" ? argc < 9 : mode != "show" && mode != "startup") return Usage();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    saver::SetExeFolderForTesting(std::string(argv[1]));
    bool refused = false;
    toolkit::App::SetModalDriver([&](toolkit::Form& shown) {
        if (auto* box = dynamic_cast<toolkit::MessageBoxForm*>(&shown)) {
            std::fprintf(stderr, "%s\n", box->Text().c_str());
            refused = true;
        }
    });
    int status = 0;
    if (mode == "startup") {
        status = StartUp();
    } else {
        saver::Form2& dialog = saver::TheDialog();
        toolkit::App::Dispatch([&] {
            dialog.Load();
            dialog.Show();
        });
        status = mode == "ok" ? PressOk(dialog, argv + 3, argc > 9 && std::string(argv[9]) == "--wait") : Show(dialog);
    }
    Print(saver::IniFilePath());
    return status == 0 && refused && mode == "ok" ? 3 : status;
}
