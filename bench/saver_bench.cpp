// The saver's tick, its most frequent event, two ways:
//  - in this process: one tick with the repaint it causes, and the area that
//    repaint covers (offscreen unless QT_QPA_PLATFORM says otherwise);
//  - a real run: Pendara.scr full screen on an Xvfb of its own at
//    1920 x 1080, 3840 x 2160 and 7680 x 4320, its CPU time and the X
//    server's (from /proc) as a ratio to those of the floor client
//    (saver_floor) doing the least the same tick needs, and the peak memory
//    (VmHWM) of both: how much the saver's grows with the screen against
//    how much the floor's does.
#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "curve/toolkit/app.h"
#include "curve/drawing/fonts.h"
#include "saver/form1.h"
#include "saver/program.h"
#include "saver/saver_settings.h"

#include "floor_benchmark.h"
#include "paint_meter.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;
using pendara::saver::TheSaverWindow;
using pendara::saver::TheSettings;

// The settings of the installed file, as a preview would store them (the
// preview flag keeps the window's close from ending this process).
void OpenSaver() {
    pendara::saver::SaverSettings& s = TheSettings();
    s.M = 6.0f;
    s.N = 8.0f;
    s.S = 0.5f;
    s.Ys = 30.0;
    s.Xs = 45;
    s.Hs = 2;
    s.theta = 0;
    s.preview = -1;
    TheSaverWindow().Load();
    TheSaverWindow().Show();
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
}

void CloseSaver() {
    pendara::toolkit::App::Dispatch([] { TheSaverWindow().Unload(); });
    QCoreApplication::processEvents();
}

// One tick and the paint of what it changed. Events are processed without
// timers, so the window's own timer adds no ticks to the measurement.
void BM_SaverTickWithRepaint(benchmark::State& state) {
    OpenSaver();
    pendara::saver::Form1& w = TheSaverWindow();
    PaintMeter windowMeter, pictureMeter;
    w.Widget()->installEventFilter(&windowMeter);
    w.Picture1.Widget()->installEventFilter(&pictureMeter);
    for (auto _ : state) {
        w.Timer1.Fire();
        QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    }
    const double whole = double(w.Widget()->width()) * w.Widget()->height();
    state.counters["window_painted_px"] = benchmark::Counter(windowMeter.pixels, benchmark::Counter::kAvgIterations);
    state.counters["window_painted_share"] =
        benchmark::Counter(windowMeter.pixels / whole, benchmark::Counter::kAvgIterations);
    state.counters["picture_painted_px"] = benchmark::Counter(pictureMeter.pixels, benchmark::Counter::kAvgIterations);
    state.SetLabel(QGuiApplication::platformName().toStdString());
    w.Widget()->removeEventFilter(&windowMeter);
    w.Picture1.Widget()->removeEventFilter(&pictureMeter);
    CloseSaver();
}
BENCHMARK(BM_SaverTickWithRepaint)->Unit(benchmark::kMicrosecond);

// ---- the real run, against the floor ----

// Pendara.scr full screen in saver mode, with the installed settings.
pid_t StartSaver(const std::string& display, const fs::path& dir) {
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    fs::copy_file(PENDARA_SAVER_EXE, dir / "Pendara.scr", fs::copy_options::overwrite_existing);
    fs::copy_file(PENDARA_SAVER_INI, dir / "Pendara.ini", fs::copy_options::overwrite_existing);
    const pid_t saver = xsession::Spawn({(dir / "Pendara.scr").string(), "/S"},
                                        {"DISPLAY=" + display, "LANG=C.UTF-8", "XDG_RUNTIME_DIR=" + (dir / "runtime").string()}, dir);
    if (saver > 0 && xsession::WaitFor(display, "xdotool search --name '^Form1$'", 100)) return saver;
    xsession::Stop(saver);
    return -1;
}

pid_t StartFloor(const std::string& display, const fs::path& dir) {
    return xsession::Spawn({PENDARA_SAVER_FLOOR}, {"DISPLAY=" + display}, dir);
}

// The screens measured on: the saver's window and Qt's copies of it grow
// with the screen, the floor's request stream does not.
constexpr const char* kScreens[] = {"1920x1080", "3840x2160", "7680x4320"};

std::vector<double> Peaks(const std::vector<xsession::Cost>& costs) {
    std::vector<double> peak;
    for (const auto& p : costs) peak.push_back(p.peakMB);
    return peak;
}

// Pendara.scr against a bare client that every 20 ms sets a new background
// pixel on a full-screen window, clears it and puts the square at its next
// place: CPU of each with its X server (each on a fresh Xvfb of its own, both
// running, measured in turn in slices: xsession::CompareWithFloor), and the
// peak memory of each. The goal: the saver at most 1.15 times its floor at
// 1920 x 1080 (no worse than that at the larger screens). Arguments:
// rounds, seconds, screen (an index into kScreens).
void BM_SaverAgainstFloor(benchmark::State& state) {
    const std::string screen = kScreens[state.range(2)];
    const xsession::Comparison c =
        xsession::BenchmarkAgainstFloor(state, "saver", StartSaver, StartFloor, 1.15, "saver_cpu_s", screen);
    if (!c.ok) return;
    state.counters["saver_peak_MB"] = xsession::Median(Peaks(c.program));
    state.counters["floor_peak_MB"] = xsession::Median(Peaks(c.floor));
    state.SetLabel(screen);
}
BENCHMARK(BM_SaverAgainstFloor)
    ->Args({10, 6, 0})
    ->Args({2, 5, 1})
    ->Args({2, 5, 2})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// How much more memory the saver takes at 7680 x 4320 than at 1920 x 1080,
// against how much more its floor takes: a full-window copy kept by the
// saver or by Qt shows here. The goal: at most 10 MB more growth than the
// floor's. Arguments: rounds, seconds.
void BM_SaverMemoryGrowth(benchmark::State& state) {
    const int rounds = static_cast<int>(state.range(0)), seconds = static_cast<int>(state.range(1));
    const fs::path dir = fs::temp_directory_path() / ("pendara-saver-memory-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    xsession::Comparison small, large;
    for (auto _ : state) {
        small = xsession::CompareWithFloor(StartSaver, StartFloor, dir, rounds, seconds, kScreens[0]);
        large = xsession::CompareWithFloor(StartSaver, StartFloor, dir, rounds, seconds, kScreens[2]);
        state.SetIterationTime(4.0 * rounds * seconds);
    }
    fs::remove_all(dir);
    if (!small.ok || !large.ok) {
        state.SkipWithError("the saver or its floor did not run");
        return;
    }
    const double saver = xsession::Median(Peaks(large.program)) - xsession::Median(Peaks(small.program));
    const double floor = xsession::Median(Peaks(large.floor)) - xsession::Median(Peaks(small.floor));
    state.counters["saver_growth_MB"] = saver;
    state.counters["floor_growth_MB"] = floor;
    state.counters["growth_over_floor_MB"] = saver - floor;
    state.counters["goal_over_floor_MB"] = 10;
}
BENCHMARK(BM_SaverMemoryGrowth)->Args({1, 3})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // The tick in this process runs offscreen unless a platform is asked for.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    pendara::drawing::InstallFontSubstitutes();
    QApplication::setFont(QFont(QString::fromUtf8(pendara::drawing::kProportionalGothic), 9));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
