// The drawing board's tick, the program's most frequent event: its cost with
// and without the repaint it causes, the area that repaint covers, and the
// tick rate the board reaches against the 333 ticks a second that a 3 ms
// timer asks for, with the share of one CPU that takes.
//
// The costs are measured offscreen (unless QT_QPA_PLATFORM says otherwise),
// so that they are the program's own work. The rate is measured offscreen
// and, with DISPLAY set, on that X server (an Xvfb, say) in a child process
// of its own. Last, Pendara' itself with its board running on an Xvfb of its
// own, its CPU and the X server's as a ratio to those of the floor client
// (board_floor) doing the least the same tick needs.
#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QPaintEvent>
#include <QProcess>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "curve/toolkit/app.h"
#include "curve/drawing/fonts.h"
#include "curve/model/lissajous.h"
#include "figure/board.h"
#include "figure/program.h"

#include "floor_benchmark.h"
#include "paint_meter.h"
#include "x_session.h"

namespace {

using pendara::model::TheFigure;
using pendara::figure::Board;
using pendara::figure::TheBoard;

// A board as the main window opens it with its start values.
Board& OpenBoard(float step) {
    pendara::model::TheFigure() = pendara::model::FigureState{.m = 5, .n = 6, .step = step};
    Board& b = TheBoard();
    b.Load();
    b.Show();
    // The first showing paints everything; the first tick moves the lines
    // away from their designed places.
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    b.Timer1.Fire();
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    return b;
}

void CloseBoard() { pendara::toolkit::App::Dispatch([] { TheBoard().Unload(); }); }

// One tick and the paint of what it changed. Events are processed without
// timers, so the board's own timer adds no ticks to the measurement.
void BM_BoardTickWithRepaint(benchmark::State& state) {
    Board& b = OpenBoard(static_cast<float>(state.range(0)) / 1000);
    PaintMeter meter;
    b.Widget()->installEventFilter(&meter);
    for (auto _ : state) {
        b.Timer1.Fire();
        QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    }
    b.Widget()->removeEventFilter(&meter);
    const double whole = double(b.Widget()->width()) * b.Widget()->height();
    state.counters["painted_px"] = benchmark::Counter(meter.pixels, benchmark::Counter::kAvgIterations);
    state.counters["painted_share"] =
        benchmark::Counter(meter.pixels / whole, benchmark::Counter::kAvgIterations);
    state.SetLabel(QGuiApplication::platformName().toStdString());
    CloseBoard();
}
BENCHMARK(BM_BoardTickWithRepaint)->Arg(500)->Arg(5)->Unit(benchmark::kMicrosecond);

// The handler alone: segment, eight line ends, caption. The paint after
// each tick is left out of the time, so each tick starts from a window with
// nothing left to repaint, as it does under the timer.
void BM_BoardTickHandler(benchmark::State& state) {
    Board& b = OpenBoard(0.5f);
    for (auto _ : state) {
        b.Timer1.Fire();
        state.PauseTiming();
        QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
        state.ResumeTiming();
    }
    state.SetLabel(QGuiApplication::platformName().toStdString());
    CloseBoard();
}
BENCHMARK(BM_BoardTickHandler)->Unit(benchmark::kMicrosecond);

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Rate {
    long ticks = 0;
    double wall = 0, cpu = 0;  // seconds
};

// The board running under its own timer for about three seconds.
Rate MeasureRate() {
    Board& b = OpenBoard(0.5f);
    Rate r;
    const auto tick = b.Timer1.Tick;
    b.Timer1.Tick = [&] {
        ++r.ticks;
        tick();
    };
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    loop.exec();
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu = CpuSeconds() - cpu0;
    b.Timer1.Tick = tick;
    CloseBoard();
    return r;
}

void ReportRate(benchmark::State& state, const Rate& r) {
    constexpr double kAsked = 1000.0 / 3;
    state.counters["ticks_per_s"] = r.ticks / r.wall;
    state.counters["of_asked"] = r.ticks / r.wall / kAsked;
    state.counters["cpu_share"] = r.cpu / r.wall;
}

constexpr const char* kRateChild = "--rate-on-this-platform";

void BM_BoardTickRate(benchmark::State& state) {
    for (auto _ : state) ReportRate(state, MeasureRate());
    state.SetLabel(QGuiApplication::platformName().toStdString());
}
BENCHMARK(BM_BoardTickRate)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same on the X server named by DISPLAY, in a child on the xcb platform.
void BM_BoardTickRateOnDisplay(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("DISPLAY is not set");
        return;
    }
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {kRateChild});
        Rate r;
        if (!child.waitForFinished(30000) || child.exitCode() != 0 ||
            std::sscanf(child.readAllStandardOutput().constData(), "%ld %lf %lf", &r.ticks, &r.wall, &r.cpu) != 3) {
            state.SkipWithError("the child on the display failed");
            return;
        }
        ReportRate(state, r);
    }
    state.SetLabel(std::string("xcb on ") + display);
}
BENCHMARK(BM_BoardTickRateOnDisplay)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- the real run, against the floor ----

namespace fs = std::filesystem;

// m and n as the main window's entry boxes take them: its start values,
// and values so large that every segment crosses the figure.
struct Multipliers {
    const char* m;
    const char* n;
};
constexpr Multipliers kMultipliers[] = {{"5", "6"}, {"5000000", "6000000"}};

// A click at the centre of a control of the window, its place and size in
// twips (15 to a pixel).
std::string ClickAt(const std::string& window, int left, int top, int width, int height) {
    return "xdotool mousemove --window " + window + " " + std::to_string((left + width / 2) / 15) + " " +
           std::to_string((top + height / 2) / 15) + " click 1";
}

// Pendara' with its board open: m and n typed into the entry boxes (525,
// 720 and 525, 1080 twips; 1800 x 285) where they are not the start
// values, then the draw button clicked (2520, 135; 1275 x 870). The
// board's window id goes to `board`.
pid_t StartBoardWith(const Multipliers& mn, const std::string& display, const fs::path& dir,
                     std::string* board = nullptr) {
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    const pid_t program = xsession::Spawn(
        {PENDARA_FIGURE_EXE}, {"DISPLAY=" + display, "LANG=C.UTF-8", "XDG_RUNTIME_DIR=" + (dir / "runtime").string()}, dir);
    const std::string pid = std::to_string(program);
    std::string main;
    bool ok = program > 0 &&
              xsession::WaitFor(display, "xdotool search --all --pid " + pid + " --name '^リサージュ曲線$'", 100, &main);
    auto enter = [&](int top, const char* value) {
        return xsession::WaitFor(display, ClickAt(main, 525, top, 1800, 285) + " key ctrl+a type " + value, 10);
    };
    if (ok && std::string(mn.m) != "5") ok = enter(720, mn.m) && enter(1080, mn.n);
    std::string id;
    if (ok && xsession::WaitFor(display, ClickAt(main, 2520, 135, 1275, 870), 10) &&
        xsession::WaitFor(display,
                          "xdotool search --all --pid " + pid + " --name '^X = Cos  " + mn.m + "θ     Y = Sin  " +
                              mn.n + "θ'",
                          100, &id)) {
        if (board) *board = id;
        return program;
    }
    xsession::Stop(program);
    return -1;
}

// Google Benchmark's arguments: rounds, seconds, an index into kMultipliers.
void BoardArguments(benchmark::internal::Benchmark* b) {
    for (long i = 0; i < long(std::size(kMultipliers)); ++i) b->Args({6, 10, i});
}

// The running board against a bare client that every 3 ms draws one
// segment, takes the four lines down and draws them at their new places and
// sets the title, both with the same m and n: CPU of each with its X server
// (each on a fresh Xvfb of its own, both running, measured in turn in
// slices: xsession::CompareWithFloor), and the board's peak memory (VmHWM). The
// goal: the board at most 1.5 times its floor, at small and at large m and
// n alike. Arguments: rounds, seconds, multipliers.
void BM_BoardAgainstFloor(benchmark::State& state) {
    const Multipliers mn = kMultipliers[state.range(2)];
    const auto board = [mn](const std::string& display, const fs::path& dir) {
        return StartBoardWith(mn, display, dir);
    };
    const auto floor = [mn](const std::string& display, const fs::path& dir) {
        return xsession::Spawn({PENDARA_BOARD_FLOOR, mn.m, mn.n}, {"DISPLAY=" + display}, dir);
    };
    const xsession::Comparison c =
        xsession::BenchmarkAgainstFloor(state, "board", board, floor, 1.5, "program_cpu_s");
    if (!c.ok) return;
    std::vector<double> peak;
    for (const auto& p : c.program) peak.push_back(p.peakMB);
    state.counters["board_peak_MB"] = xsession::Median(peak);
    state.SetLabel(std::string("m = ") + mn.m + ", n = " + mn.n);
}
BENCHMARK(BM_BoardAgainstFloor)->Apply(BoardArguments)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Another client of the same X server while the board runs: the mean time
// of its round trips (GetInputFocus) with the board running against the
// same with the board paused (一時停止, 5760, 4440 twips; 1815 x 615), in
// rounds on a fresh Xvfb each. A board that held the server (a grab) or
// flooded it would show here. The goal: at most 1.1 times. Arguments:
// rounds, seconds of round trips each way.
void BM_OtherClientRoundTrip(benchmark::State& state) {
    const int rounds = static_cast<int>(state.range(0)), seconds = static_cast<int>(state.range(1));
    const fs::path dir = fs::temp_directory_path() / ("pendara-roundtrip-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::vector<double> running, paused, ratios;
    bool ok = true;
    for (auto _ : state) {
        for (int round = 0; round < rounds && ok; ++round) {
            xsession::Xvfb server(dir);
            std::string board;
            const pid_t program = server.ok() ? StartBoardWith(kMultipliers[0], server.display(), dir, &board) : -1;
            ok = program > 0;
            if (!ok) break;
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const double r = xsession::RoundTripMicros(server.display(), seconds);
            ok = xsession::WaitFor(server.display(), ClickAt(board, 5760, 4440, 1815, 615), 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const double p = xsession::RoundTripMicros(server.display(), seconds);
            xsession::Stop(program);
            ok = ok && r > 0 && p > 0;
            if (!ok) break;
            running.push_back(r);
            paused.push_back(p);
            ratios.push_back(r / p);
        }
        state.SetIterationTime(2.0 * rounds * seconds);
    }
    fs::remove_all(dir);
    if (!ok) {
        state.SkipWithError("the board or the other client did not run");
        return;
    }
    state.counters["ratio_to_paused"] = xsession::Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["goal_ratio"] = 1.1;
    state.counters["running_us"] = xsession::Median(running);
    state.counters["paused_us"] = xsession::Median(paused);
    state.counters["load_1min"] = xsession::LoadAverage();
}
BENCHMARK(BM_OtherClientRoundTrip)->Args({4, 3})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    const bool rateChild = argc == 2 && std::string(argv[1]) == kRateChild;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    pendara::drawing::InstallFontSubstitutes();
    QApplication::setFont(QFont(QString::fromUtf8(pendara::drawing::kProportionalGothic), 9));
    if (rateChild) {
        const Rate r = MeasureRate();
        std::printf("%ld %.6f %.6f\n", r.ticks, r.wall, r.cpu);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
