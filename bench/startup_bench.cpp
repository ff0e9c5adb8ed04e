// Start-up and memory against a bare Qt program (bare_qt_window): the time
// from exec to the first window mapped on a fresh Xvfb of its own (seen as
// the server's MapNotify of a child of the root), the peak memory (VmHWM)
// once the window has been shown for a while and the shared libraries the
// process has loaded then, for Pendara' and for the saver's settings dialog
// (Pendara.scr /C), in rounds that alternate which of the program and the
// bare one goes first.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "x_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Start {
    double ms = 0;       // exec to the first window mapped
    double peakMB = 0;   // VmHWM, the window shown for a while
    int libraries = 0;   // shared objects mapped then
};

int Libraries(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) names.insert(line.substr(slash));
    }
    return static_cast<int>(names.size());
}

// How a program is started: its arguments, and what its folder needs.
struct Program {
    std::vector<std::string> args;
    std::function<void(const fs::path&)> prepare = [](const fs::path&) {};
};

// One start on a fresh server: the time until the server maps a window of
// the root for it, then its memory after `shown` seconds.
std::optional<Start> MeasureStart(const Program& program, const fs::path& dir, double shown) {
    xsession::Xvfb server(dir);
    if (!server.ok()) return std::nullopt;
    xcb_connection_t* c = xcb_connect(server.display().c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    program.prepare(dir);
    const auto t0 = Clock::now();
    const pid_t pid = xsession::Spawn(
        program.args,
        {"DISPLAY=" + server.display(), "LANG=C.UTF-8", "XDG_RUNTIME_DIR=" + (dir / "runtime").string()}, dir);
    std::optional<Start> out;
    const auto deadline = t0 + std::chrono::seconds(20);
    while (pid > 0 && !out && Clock::now() < deadline) {
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, 100);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY && !out)
                out = Start{std::chrono::duration<double, std::milli>(Clock::now() - t0).count()};
            std::free(e);
        }
        if (xcb_connection_has_error(c)) break;
    }
    xcb_disconnect(c);
    if (out) {
        std::this_thread::sleep_for(std::chrono::duration<double>(shown));
        out->peakMB = xsession::PeakMegabytes(pid);
        out->libraries = Libraries(pid);
        if (!xsession::Running(pid)) out.reset();
    }
    xsession::Stop(pid);
    return out;
}

Program Figure() { return {{PENDARA_FIGURE_EXE}}; }

Program SaverSettings() {
    // The saver reads its settings beside its executable.
    return {{"./Pendara.scr", "/C"}, [](const fs::path& dir) {
                fs::copy_file(PENDARA_SAVER_EXE, dir / "Pendara.scr", fs::copy_options::overwrite_existing);
                fs::copy_file(PENDARA_SAVER_INI, dir / "Pendara.ini", fs::copy_options::overwrite_existing);
            }};
}

Program Bare() { return {{PENDARA_BARE_QT}}; }

// The program against the bare Qt one: the median start-up ratio (the goal
// at most 1.15), the median of the peak memory's difference (the goal at
// most 5 MB), the libraries of each. Arguments: rounds.
void StartAgainstBare(benchmark::State& state, const Program& program) {
    const int rounds = static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("pendara-startup-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::vector<Start> own, bare;
    std::vector<double> ratios, extra;
    bool ok = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // A start of each first, so that both find the libraries cached.
        ok = MeasureStart(program, dir, 0.2) && MeasureStart(Bare(), dir, 0.2);
        for (int round = 0; round < rounds && ok; ++round) {
            std::optional<Start> p, b;
            if (round % 2 == 0) {
                p = MeasureStart(program, dir, 1.5);
                b = MeasureStart(Bare(), dir, 1.5);
            } else {
                b = MeasureStart(Bare(), dir, 1.5);
                p = MeasureStart(program, dir, 1.5);
            }
            ok = p && b && b->ms > 0;
            if (!ok) break;
            own.push_back(*p);
            bare.push_back(*b);
            ratios.push_back(p->ms / b->ms);
            extra.push_back(p->peakMB - b->peakMB);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    fs::remove_all(dir);
    if (!ok) {
        state.SkipWithError("the program or the bare Qt one did not show its window");
        return;
    }
    auto median = [](const std::vector<Start>& v, auto field) {
        std::vector<double> x;
        for (const Start& s : v) x.push_back(double(s.*field));
        return xsession::Median(x);
    };
    state.counters["startup_ratio"] = xsession::Median(ratios);
    state.counters["startup_ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["startup_ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["goal_ratio"] = 1.15;
    state.counters["startup_ms"] = median(own, &Start::ms);
    state.counters["bare_startup_ms"] = median(bare, &Start::ms);
    state.counters["peak_MB"] = median(own, &Start::peakMB);
    state.counters["bare_peak_MB"] = median(bare, &Start::peakMB);
    state.counters["peak_over_bare_MB"] = xsession::Median(extra);
    state.counters["goal_over_bare_MB"] = 5;
    state.counters["libraries"] = median(own, &Start::libraries);
    state.counters["bare_libraries"] = median(bare, &Start::libraries);
    state.counters["load_1min"] = xsession::LoadAverage();
}

void BM_FigureStartAgainstBareQt(benchmark::State& state) { StartAgainstBare(state, Figure()); }
BENCHMARK(BM_FigureStartAgainstBareQt)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_SaverSettingsStartAgainstBareQt(benchmark::State& state) { StartAgainstBare(state, SaverSettings()); }
BENCHMARK(BM_SaverSettingsStartAgainstBareQt)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
