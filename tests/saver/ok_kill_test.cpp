// The settings dialog's OK in processes of their own: killed at random
// moments, each leaves the old file or the new one, byte for byte, and no
// temporary file for long; two OKs at once leave one OK's values whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "file_bytes.h"

extern char** environ;

namespace fs = std::filesystem;

namespace pendara::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The file before OK: the dialog's six keys among other sections, comments
// and enough other lines that writing it takes a moment.
std::string OldFile() {
    std::string s = "; settings of the saver\r\n[Other]\r\nM=9\r\n[Data]\r\nM=6\r\nN=8\r\nS=0.5\r\n";
    for (int i = 0; i < 3000; ++i) s += "; padding line " + std::to_string(i) + " of the file's comments\r\n";
    return s + "Ys=30\r\nXs=45\r\nHs=2\r\n[Last]\r\nK=v\r\n";
}

struct Values {
    const char* m;
    const char* n;
    const char* ys;
    const char* xs;
    const char* precision;
    const char* speed;
};
constexpr Values kFirst{"2.5", "3", "-8", "8.5", "2", "3"};
constexpr Values kSecond{"7", "0.25", "12", "-4", "0", "0"};

fs::path NewFolder() {
    std::string pattern = (fs::temp_directory_path() / "pendara-ok-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != "Pendara.ini") names.push_back(e.path().filename().string());
    return names;
}

// One ok_helper process with pipes to its stdin and from its stdout.
class Helper {
public:
    Helper(const fs::path& folder, const Values& v, bool wait) {
        int in[2], out[2];
        // Close-on-exec: helpers started by other threads must not hold these.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string f = folder.string();
        std::vector<const char*> args{PENDARA_OK_HELPER, f.c_str(), "ok", v.m, v.n, v.ys, v.xs, v.precision, v.speed};
        if (wait) args.push_back("--wait");
        args.push_back(nullptr);
        const int err = posix_spawn(&pid_, PENDARA_OK_HELPER, &actions, nullptr, const_cast<char**>(args.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        if (err != 0) throw std::runtime_error("cannot start ok_helper");
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    ~Helper() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        ::close(toChild_);
        ::close(fromChild_);
    }

    // Blocks until the dialog is loaded and about to press OK.
    bool Ready() {
        char buffer[6];
        std::size_t have = 0;
        while (have < sizeof buffer) {
            const ssize_t n = ::read(fromChild_, buffer + have, sizeof buffer - have);
            if (n <= 0) return false;
            have += static_cast<std::size_t>(n);
        }
        return std::string(buffer, have) == "ready\n";
    }
    void Go() { (void)!::write(toChild_, "g", 1); }
    void Kill(int signal) { ::kill(pid_, signal); }
    // The wait status.
    int Wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

// The file an undisturbed OK with `v` makes of `before`.
std::string AfterOk(const std::string& before, const Values& v) {
    const fs::path folder = NewFolder();
    WriteBytes(folder / "Pendara.ini", before);
    {
        Helper h(folder, v, false);
        EXPECT_TRUE(h.Ready());
        const int status = h.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::string after = ReadBytes(folder / "Pendara.ini");
    fs::remove_all(folder);
    return after;
}

struct KillOutcome {
    int runs = 0, old = 0, fresh = 0, mixed = 0, debris = 0;
    std::string firstMixed;
};

// Kills OK with `signal` at random moments after it is about to be pressed,
// until the deadline, in its own folder. The moments start spread over
// [0, spread] and follow the machine's pace: a kill that found the old file
// widens the range a little, one that found the new file narrows it, so
// that the kills keep falling before, during and after the replacement when
// the load changes while the test runs.
KillOutcome KillRepeatedly(int signal, std::chrono::microseconds spread, Clock::time_point deadline, int maxRuns,
                           const std::string& oldFile, const std::string& newFile, unsigned seed) {
    KillOutcome out;
    std::mt19937 random(seed);
    const long narrowest = std::max<long>(spread.count() / 4, 1), widest = 50 * narrowest;
    long bound = std::max<long>(spread.count(), 1);
    const fs::path folder = NewFolder();
    const fs::path file = folder / "Pendara.ini";
    WriteBytes(file, oldFile);
    while (out.runs < maxRuns && Clock::now() < deadline) {
        Helper h(folder, kFirst, false);
        if (!h.Ready()) break;
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, bound)(random)));
        h.Kill(signal);
        h.Wait();
        ++out.runs;
        const std::string now = ReadBytes(file);
        if (now == oldFile) {
            ++out.old;
            bound = std::min(bound + bound / 4 + 1, widest);
        } else if (now == newFile) {
            ++out.fresh;
            bound = std::max(bound - bound / 5, narrowest);
            WriteBytes(file, oldFile);  // the next kill starts from the old file again
        } else {
            if (!out.mixed++) out.firstMixed = now.substr(0, 200);
            WriteBytes(file, oldFile);
        }
        const std::size_t left = Temporaries(folder).size();
        // A killed writer cannot clean up; the next write removes what it left.
        if (left > (signal == SIGKILL ? 1u : 0u)) ++out.debris;
    }
    {
        Helper h(folder, kFirst, false);
        h.Ready();
        h.Wait();
    }
    if (ReadBytes(file) != newFile) ++out.mixed;
    if (!Temporaries(folder).empty()) ++out.debris;
    fs::remove_all(folder);
    return out;
}

class OkProcessTest : public ::testing::TestWithParam<int> {};

TEST_P(OkProcessTest, KilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    const int signal = GetParam();
    const std::string oldFile = OldFile();
    const std::string newFile = AfterOk(oldFile, kFirst);
    ASSERT_NE(newFile, oldFile);

    // How long an OK takes here, from "ready" to the end of the process.
    auto spread = std::chrono::microseconds(0);
    for (int i = 0; i < 3; ++i) {
        const fs::path folder = NewFolder();
        WriteBytes(folder / "Pendara.ini", oldFile);
        Helper h(folder, kFirst, false);
        ASSERT_TRUE(h.Ready());
        const auto start = Clock::now();
        h.Wait();
        spread = std::max(spread, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
        fs::remove_all(folder);
    }

    // Some hundreds of kills in at most 40 s, in a few folders at once.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 4, 3u, 4u);
    constexpr int kRunsPerWorker = 80;
    const auto deadline = Clock::now() + std::chrono::seconds(40);
    std::vector<KillOutcome> outcomes(workers);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            outcomes[w] = KillRepeatedly(signal, spread, deadline, kRunsPerWorker, oldFile, newFile, 1234 + w);
        });
    for (std::thread& t : threads) t.join();

    KillOutcome total;
    for (const KillOutcome& o : outcomes) {
        total.runs += o.runs, total.old += o.old, total.fresh += o.fresh, total.mixed += o.mixed;
        total.debris += o.debris;
        if (total.firstMixed.empty()) total.firstMixed = o.firstMixed;
    }
    const std::string summary = "runs " + std::to_string(total.runs) + ", old " + std::to_string(total.old) + ", new " +
                                std::to_string(total.fresh) + ", OK took up to " + std::to_string(spread.count()) + " us";
    std::printf("%s\n", summary.c_str());
    SCOPED_TRACE(summary);
    EXPECT_GE(total.runs, 60) << "too few kills to say much (a machine far too busy?)";
    EXPECT_EQ(total.mixed, 0) << total.firstMixed;
    EXPECT_EQ(total.debris, 0) << "temporary files left behind";
    // The kills fell before and after the replacement, so they also fell during it.
    EXPECT_GT(total.old, 0);
    EXPECT_GT(total.fresh, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, OkProcessTest, ::testing::Values(SIGKILL, SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGKILL ? "SIGKILL" : info.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });

// Two dialogs on one file press OK at the same moment: the file holds one
// OK's six values whole, on top of the other's, with every other line kept.
TEST(OkRaceTest, TwoOksAtOnceLeaveOneOksValuesWhole) {
    const std::string oldFile = OldFile();
    const std::string first = AfterOk(oldFile, kFirst);
    const std::string second = AfterOk(oldFile, kSecond);
    ASSERT_NE(first, second);
    int firstWon = 0, secondWon = 0, neither = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (int round = 0; round < 30 && Clock::now() < deadline; ++round) {
        const fs::path folder = NewFolder();
        WriteBytes(folder / "Pendara.ini", oldFile);
        {
            Helper a(folder, kFirst, true);
            Helper b(folder, kSecond, true);
            ASSERT_TRUE(a.Ready());
            ASSERT_TRUE(b.Ready());
            a.Go();
            b.Go();
            const int sa = a.Wait(), sb = b.Wait();
            EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0) << sa;
            EXPECT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0) << sb;
        }
        const std::string now = ReadBytes(folder / "Pendara.ini");
        if (now == first) ++firstWon;
        else if (now == second) ++secondWon;
        else ++neither;
        EXPECT_TRUE(Temporaries(folder).empty());
        fs::remove_all(folder);
    }
    EXPECT_EQ(neither, 0) << "first won " << firstWon << ", second won " << secondWon;
    EXPECT_GT(firstWon + secondWon, 0);
}

}  // namespace
}  // namespace pendara::testing
