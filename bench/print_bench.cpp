// Printing a board that ran long: the preview, the printout up to the
// finished PDF and the size of that job, at each print quality.
//
//   print_bench [--theta T] [--step S] [benchmark options]
//
// The figure is m = 5, n = 6 with θ reached as a board reaches it: 0, then
// the step added again and again as 32-bit sums, until θ is at least T or
// stops growing (at the step 0.005 it stops at 131072). Defaults: T = 36000,
// S = 0.005 (7.2 million segments that retrace the figure a hundred times).
// Goals at T = 131072, S = 0.005: preview under 0.5 s, printout under 1 s at
// every quality, peak memory of the process under 100 MB.
//
// The printer writes its documents into a temporary folder (its test output)
// instead of sending them to CUPS, so no printer is needed.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "curve/toolkit/app.h"
#include "curve/drawing/fonts.h"
#include "curve/model/lissajous.h"
#include "curve/model/numbers.h"
#include "curve/print/printer.h"
#include "curve/print/printer_testing.h"
#include "curve/print/test_spooler.h"
#include "figure/insatu.h"
#include "figure/program.h"

namespace {

using namespace pendara;
using pendara::figure::Insatu;

double targetTheta = 36000;
float figureStep = model::kPrecisions[0].step;

float ThetaReached(double atLeast, float step) {
    float theta = 0;
    while (theta < atLeast) {
        const float next = model::Sum32(theta, step);
        if (next == theta) break;
        theta = next;
    }
    return theta;
}

void SetLongRun() {
    model::TheFigure() = model::FigureState{.m = 5, .n = 6, .step = figureStep, .theta = ThetaReached(targetTheta, figureStep)};
}

// Takes --theta and --step (with the value as the next argument or after
// "="), leaving the rest for the benchmark library.
bool TakeFigureArguments(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        double* number = nullptr;
        double step = 0;
        std::string name;
        for (const char* option : {"--theta", "--step"}) {
            if (arg == option || arg.rfind(std::string(option) + "=", 0) == 0) name = option;
        }
        if (name.empty()) {
            argv[kept++] = argv[i];
            continue;
        }
        number = name == "--theta" ? &targetTheta : &step;
        std::string value;
        if (arg == name) {
            if (i + 1 >= argc) return false;
            value = argv[++i];
        } else {
            value = arg.substr(name.size() + 1);
        }
        char* end = nullptr;
        *number = std::strtod(value.c_str(), &end);
        if (end == value.c_str() || *end != '\0') return false;
        if (name == "--step") {
            if (!(step > 0)) return false;
            figureStep = static_cast<float>(step);
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

// The preview is the window's resize handler; this opens it to the benchmark.
class PreviewWindow : public figure::Insatu {
public:
    using Insatu::Form_Resize;
};

void BM_Preview(benchmark::State& state) {
    SetLongRun();
    PreviewWindow w;
    w.Show();
    for (auto _ : state) w.Form_Resize();
    state.counters["theta"] = model::TheFigure().theta;
    state.counters["segments"] = model::TheFigure().theta / model::TheFigure().step + 1;
    w.Unload();
}
BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond)->MinTime(2);

// Argument: the print quality (-1 draft at 300 dpi .. -4 high at 1200 dpi).
void BM_Printout(benchmark::State& state) {
    SetLongRun();
    QTemporaryDir out;
    print::testing::TestSpooler& spooler = print::testing::UseTestSpooler();
    spooler.printer = print::DefaultPrinter{"Bench", static_cast<int>(state.range(0))};
    spooler.outputDir = out.path().toStdString();
    Insatu& w = figure::TheInsatu();
    w.Load();
    qint64 bytes = 0;
    for (auto _ : state) {
        w.Command1.Press();
        state.PauseTiming();
        const QString path = QString::fromStdString(spooler.lastOutput);
        bytes = QFileInfo(path).size();
        QFile::remove(path);
        state.ResumeTiming();
    }
    if (bytes == 0) state.SkipWithError("no document was written");
    state.counters["theta"] = model::TheFigure().theta;
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
    state.counters["dpi"] = print::ResolutionForQuality(static_cast<int>(state.range(0)));
    w.Unload();
    print::testing::RestartThePrinter();
}
BENCHMARK(BM_Printout)->Arg(-1)->Arg(-3)->Arg(-4)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    if (!TakeFigureArguments(argc, argv)) {
        std::fprintf(stderr, "usage: print_bench [--theta T] [--step S (> 0)] [benchmark options]\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    drawing::InstallFontSubstitutes();
    QApplication::setFont(QFont(QString::fromUtf8(drawing::kProportionalGothic), 9));
    toolkit::App::SetTitle(figure::kApplicationTitle);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
