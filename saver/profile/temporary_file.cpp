#include "saver/profile/temporary_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <random>
#include <string_view>
#include <sys/stat.h>

namespace pendara::profile {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInfix = ".tmp-";

// While a temporary file exists, a terminating signal removes it before the
// program ends. The handler touches only these, formed before it can run. The
// signal may be handled on any of the program's threads (Qt has several), so
// the flag is an atomic that publishes the path to them, not only to a
// handler on the writing thread.
constexpr int kTerminatingSignals[] = {SIGTERM, SIGINT, SIGHUP};
char armedPath[4096];
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used from a signal handler");

extern "C" void RemoveTemporaryAndEnd(int signal) {
    if (armed.load(std::memory_order_acquire))
        ::unlink(armedPath);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);  // delivered, with the default action, when the handler returns
}

// `path` is what the handler removes from now on (nothing when it is too
// long to be kept).
void Arm(const std::string& path) {
    armed.store(false, std::memory_order_seq_cst);
    if (path.size() >= sizeof armedPath)
        return;
    std::memcpy(armedPath, path.c_str(), path.size() + 1);
    armed.store(true, std::memory_order_release);
}

void Disarm() { armed.store(false, std::memory_order_seq_cst); }

std::string Prefix(const std::string& name) { return "." + name + std::string(kInfix); }

}  // namespace

void RemoveStaleTemporaries(const fs::path& folder, const std::string& name, const timespec& before) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string prefix = Prefix(name);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        if (!entryName.starts_with(prefix))
            continue;
        const std::string_view rest = entryName.substr(prefix.size());
        pid_t pid = 0;
        std::size_t digits = 0;
        while (digits < rest.size() && digits < 9 && rest[digits] >= '0' && rest[digits] <= '9')
            pid = pid * 10 + (rest[digits++] - '0');
        if (digits == 0 || digits == rest.size() || rest[digits] != '-' || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;  // its writer may still be at work (EPERM: alive, another user's)
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const bool older = st.st_mtim.tv_sec < before.tv_sec ||
                           (st.st_mtim.tv_sec == before.tv_sec && st.st_mtim.tv_nsec < before.tv_nsec);
        if (older)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Installs the handler for the signals whose action is the default one; a
// program that handles them itself keeps doing so.
TemporaryFile::TemporaryFile() {
    static_assert(std::size(kTerminatingSignals) == std::size(decltype(handlers_){}));
    for (std::size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndEnd;
        sigemptyset(&action.sa_mask);
        for (int s : kTerminatingSignals)
            sigaddset(&action.sa_mask, s);
        struct sigaction old {};
        if (::sigaction(kTerminatingSignals[i], nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
            old.sa_handler == SIG_DFL)
            handlers_[i] = ::sigaction(kTerminatingSignals[i], &action, nullptr) == 0;
    }
}

TemporaryFile::~TemporaryFile() {
    fd_.Reset();
    if (!path_.empty())
        ::unlink(path_.c_str());
    Disarm();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (std::size_t i = 0; i < std::size(kTerminatingSignals); ++i)
        if (handlers_[i])
            ::sigaction(kTerminatingSignals[i], &fallback, nullptr);
}

bool TemporaryFile::Create(const fs::path& folder, const std::string& name) {
    static std::mt19937_64 random{std::random_device{}()};
    static unsigned counter = 0;
    constexpr int kAttempts = 100;
    for (int i = 0; i < kAttempts; ++i) {
        const fs::path candidate = folder / (Prefix(name) + std::to_string(::getpid()) + "-" +
                                             std::to_string(++counter) + "-" + std::to_string(random() % 1000000));
        // Armed first: a signal right after the open must find the name.
        Arm(candidate.string());
        fd_.Reset(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (fd_.get() >= 0) {
            path_ = candidate;
            return true;
        }
        const int err = errno;
        Disarm();
        errno = err;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool TemporaryFile::Close() { return ::close(fd_.Release()) == 0; }

// A signal that still finds the name armed removes a name that no longer
// exists once the rename has taken it.
void TemporaryFile::Release() {
    path_.clear();
    Disarm();
}

}  // namespace pendara::profile
