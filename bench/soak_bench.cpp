// Long runs, headless, each ending by itself: the board ticked at every
// precision and past the point where θ stops growing, the saver ticked under hostile settings, and a print preview and
// printout of a board paused where θ no longer grows. For each run: its time,
// the resident memory after the first thousand ticks and at the end, and the
// process's peak.
// Usage: soak_bench [--scale F] [--only board|stall|saver|print]...
// (F < 1 shortens every run; --only runs just the runs named).
#include <QApplication>
#include <QFont>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "curve/toolkit/app.h"
#include "curve/drawing/fonts.h"
#include "curve/model/lissajous.h"
#include "curve/print/printer.h"
#include "curve/print/printer_testing.h"
#include "curve/print/test_spooler.h"
#include "figure/board.h"
#include "figure/insatu.h"
#include "figure/program.h"
#include "saver/form1.h"
#include "saver/platform.h"
#include "saver/program.h"
#include "saver/saver_settings.h"

namespace {

using namespace pendara;
using Clock = std::chrono::steady_clock;

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

struct Run {
    double seconds = 0;
    long rssAfterWarmupKb = 0;
    long rssEndKb = 0;
};

void Report(const std::string& name, const Run& r) {
    std::printf("%-44s %9.1f s   rss after 1000 ticks %7ld kB   at end %7ld kB   (%+ld kB)\n", name.c_str(),
                r.seconds, r.rssAfterWarmupKb, r.rssEndKb, r.rssEndKb - r.rssAfterWarmupKb);
    std::fflush(stdout);
}

// Ticks `count` times, letting the window repaint every 100 ticks as the
// event loop would.
Run Soak(long count, const std::function<void()>& tick) {
    Run r;
    const auto start = Clock::now();
    for (long i = 1; i <= count; ++i) {
        tick();
        if (i % 100 == 0) QCoreApplication::processEvents();
        if (i == 1000) r.rssAfterWarmupKb = StatusKb("VmRSS:");
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.rssEndKb = StatusKb("VmRSS:");
    return r;
}

// The event loop deletes closed windows; without one, the soak does it.
void ReleaseClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A cursor that never moves: the saver only closes when the soak ends.
class StillPlatform final : public saver::Platform {
public:
    int ShowCursor(bool show) override { return count += show ? 1 : -1; }
    bool SetWindowPos(toolkit::Form&, std::intptr_t, int, int, int, int, std::uint32_t) override { return true; }
    bool GetCursorPos(saver::POINT& p) override {
        p = saver::POINT{100, 100};
        return true;
    }
    saver::InputContext ImmAssociateContext(toolkit::Form&, saver::InputContext c) override {
        std::swap(c, attached);
        return c;
    }
    float Rnd() override { return random.Next(); }
    int count = 0;
    saver::InputContext attached = saver::kWindowInputContext;
    saver::SaverRandom random;
};

struct Hostile {
    const char* name;
    std::variant<float, double> m;
    float n;
    float s;
    std::variant<std::string, double> ys;
    std::int16_t xs;
    std::int16_t hs;
};

void SoakBoard(long ticks) {
    for (std::size_t i = 0; i < model::kPrecisions.size(); ++i) {
        model::FigureState& f = model::TheFigure();
        f.m = 5;
        f.n = 6;
        f.step = model::kPrecisions[i].step;
        figure::Board& board = figure::TheBoard();
        board.Load();
        board.Show();
        const Run r = Soak(ticks, [&] { board.Timer1.Fire(); });
        Report(std::string("board, step ") + model::kPrecisions[i].label + " (" + std::to_string(ticks) +
                   " ticks, θ ends at " + std::to_string(f.theta) + ")",
               r);
        toolkit::App::Dispatch([&] { board.Unload(); });
        ReleaseClosedWindows();
    }
}

// The finest step from just below 131072, where adding 0.005 to a 32-bit
// θ no longer changes it: the board keeps running on the same point.
void SoakBoardPastTheStall(long ticks) {
    model::FigureState& f = model::TheFigure();
    f.m = 5;
    f.n = 6;
    f.step = model::kPrecisions[0].step;
    figure::Board& board = figure::TheBoard();
    board.Load();
    board.Show();
    f.theta = 131000;
    const Run r = Soak(ticks, [&] { board.Timer1.Fire(); });
    Report("board, step 最高 from θ = 131000 (" + std::to_string(ticks) + " ticks, θ ends at " +
               std::to_string(f.theta) + ")",
           r);
    toolkit::App::Dispatch([&] { board.Unload(); });
    ReleaseClosedWindows();
}

void SoakSaver(long ticks) {
    static StillPlatform platform;
    saver::SetPlatformForTesting(&platform);
    const float inf = std::numeric_limits<float>::infinity();
    (void)inf;
    const Hostile rows[] = {
        {"m = n = 0", 0.0f, 0, 0.5f, 30.0, 45, 2},
        {"negative m", -3.0f, 4, 0.5f, 30.0, 45, 2},
        {"negative n", 3.0f, -4, 0.5f, 30.0, 45, 2},
        {"m and n 2^25 apart", 1.0f, 33554433.0f, 0.5f, 30.0, 45, 2},
        {"m = 1e308", 1e308, 3, 0.5f, 30.0, 45, 2},
        {"vertical speed \"abc\"", 3.0f, 4, 0.5f, std::string("abc"), 45, 2},
        {"vertical speed \"1e400\"", 3.0f, 4, 0.5f, std::string("1e400"), 45, 2},
        {"Xs = -32768", 3.0f, 4, 0.5f, 30.0, -32768, 2},
        {"Hs = -5", 3.0f, 4, 0.5f, 30.0, 45, -5},
        {"Hs = 32767", 3.0f, 4, 0.5f, 30.0, 45, 32767},
        {"S = 0", 3.0f, 4, 0.0f, 30.0, 45, 2},
        {"S = 1e30", 3.0f, 4, 1e30f, 30.0, 45, 2},
    };
    saver::Form1& window = saver::TheSaverWindow();
    for (const Hostile& row : rows) {
        saver::SaverSettings& s = saver::TheSettings();
        s.M = row.m;
        s.N = row.n;
        s.S = row.s;
        s.Ys = row.ys;
        s.Xs = row.xs;
        s.Hs = row.hs;
        s.theta = 0;
        s.preview = -1;  // closing must not end the soak
        window.Load();
        window.Show();
        const Run r = Soak(ticks, [&] { window.Timer1.Fire(); });
        Report(std::string("saver, ") + row.name + " (" + std::to_string(ticks) + " ticks)", r);
        toolkit::App::Dispatch([&] { window.Unload(); });
        ReleaseClosedWindows();
    }
    saver::SetPlatformForTesting(nullptr);
}

void SoakPrint() {
    // A board paused where adding the finest step no longer changes θ.
    model::FigureState& f = model::TheFigure();
    f.m = 5;
    f.n = 6;
    f.step = model::kPrecisions[0].step;
    f.theta = 131072;
    QTemporaryDir out;
    print::testing::TestSpooler& spooler = print::testing::UseTestSpooler();
    spooler.printer = print::DefaultPrinter{"soak", -4};
    spooler.outputDir = out.path().toStdString();
    figure::Insatu& insatu = figure::TheInsatu();
    const auto start = Clock::now();
    insatu.Load();
    insatu.Show();
    QCoreApplication::processEvents();
    const double preview = std::chrono::duration<double>(Clock::now() - start).count();
    const auto printStart = Clock::now();
    insatu.Command1.Press();
    const double print = std::chrono::duration<double>(Clock::now() - printStart).count();
    std::printf("%-44s %9.1f s   printout %.1f s   peak rss %ld kB\n", "print preview, board paused at θ = 131072",
                preview, print, StatusKb("VmHWM:"));
    toolkit::App::Dispatch([&] { insatu.Unload(); });
    print::testing::RestartThePrinter();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    double scale = 1;
    std::vector<std::string> only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0) scale = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--only") == 0) only.emplace_back(argv[i + 1]);
    }
    auto runs = [&](const char* name) { return only.empty() || std::find(only.begin(), only.end(), name) != only.end(); };
    QApplication app(argc, argv);
    drawing::InstallFontSubstitutes();
    QApplication::setFont(QFont(QString::fromUtf8(drawing::kProportionalGothic), 9));

    const long boardTicks = static_cast<long>(10'000'000 * scale);
    const long saverTicks = static_cast<long>(1'000'000 * scale);
    std::printf("soak: board %ld ticks a precision, saver %ld ticks a setting\n", boardTicks, saverTicks);
    if (runs("board")) SoakBoard(boardTicks);
    if (runs("stall")) SoakBoardPastTheStall(boardTicks / 10);
    if (runs("saver")) SoakSaver(saverTicks);
    if (runs("print")) SoakPrint();
    std::printf("peak resident memory of the whole run: %ld kB\n", StatusKb("VmHWM:"));
    return 0;
}
