#pragma once
// A program against its floor client as one Google Benchmark: the rounds of
// xsession::CompareWithFloor as the benchmark's single iteration, reported
// as counters (the median ratio and its spread, the goal, each side's CPU
// and its X server's, the load). Arguments of the benchmark: rounds, seconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "x_session.h"

namespace xsession {

// name: the program as the messages and the work folder call it; cpuKey:
// the counter of its own CPU time. Returns the comparison (ok false when
// either side did not run) for counters of the caller's own.
inline Comparison BenchmarkAgainstFloor(benchmark::State& state, const std::string& name, const Launcher& program,
                                        const Launcher& floor, double goal, const std::string& cpuKey,
                                        const std::string& size = "1920x1080") {
    const int rounds = static_cast<int>(state.range(0));
    const int seconds = static_cast<int>(state.range(1));
    const fs::path dir = fs::temp_directory_path() / ("pendara-" + name + "-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    Comparison c;
    for (auto _ : state) {
        c = CompareWithFloor(program, floor, dir, rounds, seconds, size);
        state.SetIterationTime(2.0 * rounds * seconds);
    }
    fs::remove_all(dir);
    if (!c.ok) {
        state.SkipWithError(("the " + name + " or its floor did not run").c_str());
        return c;
    }
    std::vector<double> own, server, floorOwn, floorServer;
    for (const auto& p : c.program) own.push_back(p.own), server.push_back(p.server);
    for (const auto& f : c.floor) floorOwn.push_back(f.own), floorServer.push_back(f.server);
    state.counters["ratio_to_floor"] = Median(c.ratios);
    state.counters["ratio_min"] = *std::min_element(c.ratios.begin(), c.ratios.end());
    state.counters["ratio_max"] = *std::max_element(c.ratios.begin(), c.ratios.end());
    state.counters["goal_ratio"] = goal;
    state.counters[cpuKey] = Median(own);
    state.counters["xserver_cpu_s"] = Median(server);
    state.counters["floor_cpu_s"] = Median(floorOwn);
    state.counters["floor_xserver_cpu_s"] = Median(floorServer);
    state.counters["load_1min"] = Median(c.loads);
    return c;
}

}  // namespace xsession
