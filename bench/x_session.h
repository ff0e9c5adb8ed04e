#pragma once
// Running a program on an Xvfb of its own and reading what it costs: the CPU
// time of the program and of its X server (from /proc), and the
// comparison of a program against a bare client that does the least the same
// work needs, both running at once and measured in turn in short slices.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xsession {

namespace fs = std::filesystem;

// CPU time of every thread of the process: the first field of each
// /proc/PID/task/TID/schedstat, exact nanoseconds (utime and stime are
// sampled in 10 ms ticks and mis-attribute short bursts).
inline double CpuSeconds(pid_t pid) {
    std::error_code error;
    unsigned long long ns = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long onCpu = 0;
        if (in >> onCpu) ns += onCpu;
    }
    return double(ns) / 1e9;
}

inline double PeakMegabytes(pid_t pid) {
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

// The one-minute load average, to be reported next to the figures.
inline double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

// Starts args[0] (looked up in PATH) with exactly the environment `env`, in
// `dir`, its output thrown away; extra file descriptors as {child fd, our fd}.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir,
                   std::optional<std::pair<int, int>> passFd = {}) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (passFd) posix_spawn_file_actions_adddup2(&actions, passFd->second, passFd->first);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

inline bool Running(pid_t pid) { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

// Runs `command` through the shell with DISPLAY set until it succeeds, for at
// most `tenths` tenths of a second; its first line of output goes to `out`.
inline bool WaitFor(const std::string& display, const std::string& command, int tenths, std::string* out = nullptr) {
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    for (int i = 0; i < tenths; ++i) {
        if (FILE* p = popen(line.c_str(), "r")) {
            char buffer[256] = {};
            const bool got = std::fgets(buffer, sizeof buffer, p) != nullptr;
            if (pclose(p) == 0 && (got || !out)) {
                if (out) *out = std::string(buffer, std::strcspn(buffer, "\n"));
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// An Xvfb of its own, 1920 x 1080 at 24 bits unless another size is
// given: it picks a free display itself and says which, so runs side by side
// never share one.
class Xvfb {
public:
    explicit Xvfb(const fs::path& dir, const std::string& size = "1920x1080") {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"}, {},
                     dir, std::make_pair(3, fds[1]));
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (pid_ <= 0 || number.empty()) return;
        display_ = ":" + number;
        if (!WaitFor(display_, "xdpyinfo >/dev/null", 100)) display_.clear();
    }
    ~Xvfb() { Stop(pid_); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool ok() const { return !display_.empty(); }
    pid_t pid() const { return pid_; }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The mean time of a round trip (GetInputFocus) of a client of its own on
// the display, one every half millisecond for `seconds`, as a window
// manager's or a panel's come, in microseconds; 0 when it cannot connect.
inline double RoundTripMicros(const std::string& display, double seconds) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return 0;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long trips = 0;
    auto now = start;
    double total = 0;
    while (now < end) {
        const auto asked = Clock::now();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        now = Clock::now();
        total += std::chrono::duration<double, std::micro>(now - asked).count();
        ++trips;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    xcb_disconnect(c);
    return trips ? total / double(trips) : 0;
}

struct Cost {
    double own = 0, server = 0;  // CPU seconds over the measured time
    double peakMB = 0;           // the client's peak resident memory
    double total() const { return own + server; }
};

// Starts a client on the display (in the folder given) and gives its pid
// once it is running its steady work, or -1.
using Launcher = std::function<pid_t(const std::string& display, const fs::path& dir)>;

// A client started on a fresh server of its own, running its steady work.
struct Session {
    std::unique_ptr<Xvfb> server;
    pid_t client = -1;
    double cpu = 0, serverCpu = 0;  // summed over the slices measured
    bool ok() const { return client > 0; }
};

inline Session Open(const Launcher& launch, const fs::path& dir, const std::string& size) {
    Session s;
    s.server = std::make_unique<Xvfb>(dir, size);
    if (!s.server->ok()) return s;
    s.client = launch(s.server->display(), dir);
    return s;
}

// One slice of `seconds` of s, the other stopped meanwhile (its server then
// has nothing to do): the CPU of s's client and server over it. The client
// just woken gets a moment to tick again first.
inline void MeasureSlice(Session& s, Session& other, double seconds) {
    kill(other.client, SIGSTOP);
    kill(s.client, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double c0 = CpuSeconds(s.client), x0 = CpuSeconds(s.server->pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    s.cpu += CpuSeconds(s.client) - c0;
    s.serverCpu += CpuSeconds(s.server->pid()) - x0;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Comparison {
    std::vector<Cost> program, floor;
    std::vector<double> ratios;  // per round: program total / floor total
    std::vector<double> loads;   // the load average at each round's start
    bool ok = false;
};

// `rounds` rounds. In each the program and the floor client run at once,
// each on a fresh server of its own, and after `settle` seconds are
// measured in turn, in slices of half a second (`seconds` in all for each)
// while the other is stopped: on this kind of load (the server filling a
// screen of memory a tick) the machine's speed drifts by half within
// seconds as its neighbours' traffic comes and goes, and slices taken in
// turn let that drift fall on both alike (whole runs one after the other
// scattered a round's ratio from 0.7 to 1.9). Which of the two starts and
// is measured first alternates from round to round.
inline Comparison CompareWithFloor(const Launcher& program, const Launcher& floor, const fs::path& dir, int rounds,
                                   int seconds, const std::string& size = "1920x1080", double settle = 1.0) {
    constexpr double kSlice = 0.5;
    const int slices = std::max(1, static_cast<int>(seconds / kSlice));
    Comparison c;
    for (int round = 0; round < rounds; ++round) {
        c.loads.push_back(LoadAverage());
        const bool programFirst = round % 2 == 0;
        Session p, f;
        if (programFirst) {
            p = Open(program, dir, size);
            f = Open(floor, dir, size);
        } else {
            f = Open(floor, dir, size);
            p = Open(program, dir, size);
        }
        if (!p.ok() || !f.ok()) {
            Stop(p.client);
            Stop(f.client);
            return c;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(settle));
        for (int i = 0; i < slices; ++i) {
            if (programFirst) {
                MeasureSlice(p, f, kSlice);
                MeasureSlice(f, p, kSlice);
            } else {
                MeasureSlice(f, p, kSlice);
                MeasureSlice(p, f, kSlice);
            }
        }
        kill(p.client, SIGCONT);
        kill(f.client, SIGCONT);
        const bool alive = Running(p.client) && Running(f.client);
        const Cost pc{p.cpu, p.serverCpu, PeakMegabytes(p.client)}, fc{f.cpu, f.serverCpu, PeakMegabytes(f.client)};
        Stop(p.client);
        Stop(f.client);
        if (!alive || fc.total() <= 0) return c;
        c.program.push_back(pc);
        c.floor.push_back(fc);
        c.ratios.push_back(pc.total() / fc.total());
    }
    c.ok = rounds > 0;
    return c;
}

}  // namespace xsession
