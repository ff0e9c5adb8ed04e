// The saver's tick, its most frequent event, two ways:
//  - in this process: one tick with the repaint it causes, and the area that
//    repaint covers (offscreen unless QT_QPA_PLATFORM says otherwise);
//  - a real run: Pendara.scr full screen at 1920 x 1080 on an Xvfb of its
//    own for a number of seconds, with the CPU time of the saver and of the
//    X server (utime + stime from /proc/PID/stat) over that time and the
//    saver's peak memory (VmHWM). The target: saver and X server together
//    under 0.6 s of CPU in 20 s. The background changes colour on every tick;
//    only the square's and the segment's pixels may travel to the server.
#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "curve/app.h"
#include "curve/fonts.h"
#include "saver/form1.h"
#include "saver/program.h"
#include "saver/saver_settings.h"

extern char** environ;

#include "paint_meter.h"

namespace {

namespace fs = std::filesystem;
using pendara::TheSaverWindow;
using pendara::TheSettings;

// The settings of the installed file, as a preview would store them (the
// preview flag keeps the window's close from ending this process).
void OpenSaver() {
    pendara::SaverSettings& s = TheSettings();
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
    pendara::tk::App::Dispatch([] { TheSaverWindow().Unload(); });
    QCoreApplication::processEvents();
}

// One tick and the paint of what it changed. Events are processed without
// timers, so the window's own timer adds no ticks to the measurement.
void BM_SaverTickWithRepaint(benchmark::State& state) {
    OpenSaver();
    pendara::Form1& w = TheSaverWindow();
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

// ---- the real run ----

double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double PeakMegabytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            in >> kb;
            return kb / 1024;
        }
        in.ignore(1 << 16, '\n');
    }
    return 0;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Runs `command` (with DISPLAY set) until it succeeds, for at most `tenths`.
bool WaitFor(const std::string& display, const std::string& command, int tenths) {
    const std::string line = "DISPLAY=" + display + " " + command + " >/dev/null 2>&1";
    for (int i = 0; i < tenths; ++i) {
        if (std::system(line.c_str()) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void BM_SaverFullScreenRun(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("pendara-saver-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    fs::copy_file(PENDARA_SAVER_EXE, dir / "Pendara.scr", fs::copy_options::overwrite_existing);
    fs::copy_file(PENDARA_SAVER_INI, dir / "Pendara.ini", fs::copy_options::overwrite_existing);

    std::string display;
    pid_t xserver = -1;
    for (int n = 300; n < 400 && xserver < 0; ++n) {
        if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") || fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            continue;
        display = ":" + std::to_string(n);
        xserver = Spawn({"Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"}, {}, dir);
        if (xserver > 0 && !WaitFor(display, "xdpyinfo", 100)) {
            Stop(xserver);
            xserver = -1;
        }
    }
    if (xserver < 0) {
        state.SkipWithError("no Xvfb");
        for (auto _ : state) {
        }
        fs::remove_all(dir);
        return;
    }
    const pid_t saver = Spawn({(dir / "Pendara.scr").string(), "/S"},
                              {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + (dir / "runtime").string()}, dir);
    const bool shown = WaitFor(display, "xdotool search --name '^Form1$'", 100);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // past the first full paint

    double saverCpu = 0, serverCpu = 0;
    for (auto _ : state) {
        const double s0 = CpuSeconds(saver), x0 = CpuSeconds(xserver);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        saverCpu = CpuSeconds(saver) - s0;
        serverCpu = CpuSeconds(xserver) - x0;
        state.SetIterationTime(seconds);
    }
    const bool stillRunning = waitpid(saver, nullptr, WNOHANG) == 0;
    state.counters["saver_cpu_s"] = saverCpu;
    state.counters["xserver_cpu_s"] = serverCpu;
    state.counters["total_cpu_s"] = saverCpu + serverCpu;
    state.counters["target_cpu_s"] = 0.6 * seconds / 20;
    state.counters["saver_peak_MB"] = PeakMegabytes(saver);
    if (!shown || !stillRunning) state.SkipWithError("the saver did not run");
    Stop(saver);
    Stop(xserver);
    fs::remove_all(dir);
}
BENCHMARK(BM_SaverFullScreenRun)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // The tick in this process runs offscreen unless a platform is asked for.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    pendara::InstallFontSubstitutes();
    QApplication::setFont(QFont(QString::fromUtf8(pendara::kProportionalGothic), 9));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
