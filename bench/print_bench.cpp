// Printing a board that ran long: θ = 36000 at the finest step (0.005), some
// 7.2 million segments that retrace the figure a hundred times. Measures the
// preview (target: under 0.5 s), the printout up to the finished PDF (under
// 1 s) and the size of that job (under 2 MB), at each print quality.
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

#include <cstdlib>

#include "curve/app.h"
#include "curve/fonts.h"
#include "curve/lissajous.h"
#include "curve/numbers.h"
#include "curve/printer.h"
#include "figure/insatu.h"
#include "figure/program.h"

namespace {

using namespace pendara;
using pendara::figure::Insatu;

// θ as a board reaches it near 36000: 0, then the step added again and
// again, each sum a 32-bit float.
float LongRunTheta(float step) {
    float theta = 0;
    while (theta < 36000) theta = Sum32(theta, step);
    return theta;
}

void SetLongRun() {
    const float step = kPrecisions[0].step;
    TheFigure() = FigureState{.m = 5, .n = 6, .step = step, .theta = LongRunTheta(step)};
}

// The preview is the window's resize handler; this opens it to the benchmark.
class PreviewWindow : public Insatu {
public:
    using Insatu::Form_Resize;
};

void BM_Preview(benchmark::State& state) {
    SetLongRun();
    PreviewWindow w;
    w.Show();
    for (auto _ : state) w.Form_Resize();
    state.counters["segments"] = TheFigure().theta / TheFigure().step + 1;
    w.Unload();
}
BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond)->MinTime(2);

// Argument: the print quality (-1 draft at 300 dpi .. -4 high at 1200 dpi).
void BM_Printout(benchmark::State& state) {
    SetLongRun();
    QTemporaryDir out;
    Printer& printer = ThePrinter();
    printer.ResetForTesting();
    printer.SetDefaultPrinterForTesting(cups::DefaultPrinter{"Bench", static_cast<int>(state.range(0))});
    printer.SetOutputForTesting(out.path().toStdString());
    Insatu& w = figure::TheInsatu();
    w.Load();
    qint64 bytes = 0;
    for (auto _ : state) {
        w.Command1.Press();
        state.PauseTiming();
        const QString path = QString::fromStdString(printer.LastOutputForTesting());
        bytes = QFileInfo(path).size();
        QFile::remove(path);
        state.ResumeTiming();
    }
    if (bytes == 0) state.SkipWithError("no document was written");
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
    state.counters["dpi"] = cups::ResolutionForQuality(static_cast<int>(state.range(0)));
    w.Unload();
    printer.ResetForTesting();
}
BENCHMARK(BM_Printout)->Arg(-1)->Arg(-3)->Arg(-4)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    QApplication::setFont(QFont(QString::fromUtf8(kProportionalGothic), 9));
    tk::App::SetTitle(figure::kApplicationTitle);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
