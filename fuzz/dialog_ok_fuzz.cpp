// The settings dialog's OK on arbitrary box texts: whatever OK writes, the
// start-up reads back with its strict conversion, key by key; and when OK
// refuses, the file stays as it was.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "curve/toolkit/app.h"
#include "curve/toolkit/form.h"
#include "curve/model/number_error.h"
#include "saver/form2.h"
#include "saver/program.h"
#include "saver/saver_settings.h"
#include "saver/whole_text.h"

// Stacks of allocations taken in full: fontconfig has no frame pointers, and
// the fast unwinder stops inside it, short of the Qt functions by which
// fuzz/lsan.supp names the memory that Qt keeps for the run.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

using namespace pendara;
using namespace pendara::model;
using namespace pendara::saver;

// The folder of Pendara.ini for the whole run, removed again at exit and
// when a check of ours fails. (A sanitizer's finding ends the run through
// libFuzzer's own death callback, which no target may replace: it saves the
// input.)
std::unique_ptr<QTemporaryDir> folder;

[[noreturn]] void Finding() {
    if (folder) folder->remove();
    std::abort();
}

constexpr const char* kStored = "[Data]\r\nM=6\r\nN=8\r\nS=0.5\r\nYs=30\r\nXs=45\r\nHs=2\r\n";

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "dialog_ok_fuzz: %s\n", what);
        Finding();
    }
}

std::string IniBytes() {
    std::ifstream in(IniFilePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The box texts, split from the input at NUL bytes; the last byte picks the
// precision entry and the colour-speed button.
std::vector<std::string> Boxes(std::string_view input) {
    std::vector<std::string> texts(4);
    std::size_t box = 0;
    for (char c : input) {
        if (c == '\0') {
            if (++box == texts.size()) break;
        } else if (texts[box].size() < 300) {
            texts[box] += c;
        }
    }
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    folder = std::make_unique<QTemporaryDir>();
    // Private (0700) and the run's own: Qt makes none of its own in the
    // temporary folder then, which no one would remove.
    if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", folder->path().toLocal8Bit().constData(), 1);
    static QApplication app(*argc, *argv);
    SetExeFolderForTesting(folder->path().toStdString());
    // Message boxes close at once: the fuzzer has nobody to press OK.
    toolkit::App::SetModalDriver([](toolkit::Form&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(IniFilePath(), std::ios::binary | std::ios::trunc);
        out << kStored;
    }
    TheSettings() = SaverSettings{};
    saver::Form2& dialog = TheDialog();
    toolkit::App::Dispatch([&] { dialog.Load(); });
    const std::vector<std::string> texts = Boxes(input);
    dialog.Text1.SetText(texts[0]);
    dialog.Text2.SetText(texts[1]);
    dialog.Text3.SetText(texts[2]);
    dialog.Text4.SetText(texts[3]);
    const unsigned pick = size ? static_cast<unsigned char>(input.back()) : 0;
    dialog.Combo1.Pick(static_cast<int>(pick % 5));
    dialog.SPD(static_cast<int>((pick / 5) % 4)).Press();
    dialog.Command1.Press();

    if (toolkit::App::Ended()) {
        // Written: the start-up's strict conversions take every key.
        try {
            (void)WholeTextToSingle(ReadIniValue("DATA", "S"));
            (void)WholeTextToSingle(ReadIniValue("DATA", "N"));
            (void)WholeTextToSingle(ReadIniValue("DATA", "M"));
            (void)WholeTextToDouble(ReadIniValue("DATA", "Ys"));
            (void)WholeTextToInteger(ReadIniValue("DATA", "Xs"));
            (void)WholeTextToInteger(ReadIniValue("DATA", "Hs"));
        } catch (const model::NumberError& e) {
            std::fprintf(stderr, "dialog_ok_fuzz: written text refused: %s\n%s\n", e.what(), IniBytes().c_str());
            Finding();
        }
    } else {
        Check(IniBytes() == kStored, "a refused OK changed the file");
        Check(dialog.IsLoaded(), "a refused OK closed the dialog");
    }
    toolkit::App::Dispatch([&] {
        if (dialog.IsLoaded()) dialog.Unload();
    });
    toolkit::App::ResetForTesting();
    toolkit::App::SetModalDriver([](toolkit::Form&) {});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
