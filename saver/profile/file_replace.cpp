#include "saver/profile/file_replace.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "saver/profile/small_file.h"
#include "saver/profile/temporary_file.h"
#include "saver/profile/unique_fd.h"

namespace pendara::profile {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

ReplaceHook& Hook() {
    static ReplaceHook hook;
    return hook;
}

fs::path FolderOf(const fs::path& p) { return p.has_parent_path() ? p.parent_path() : fs::path("."); }

// The file that `path` names once every symbolic link on its end is
// followed; it may not exist. nullopt with errno set on a loop.
std::optional<fs::path> FollowLinks(fs::path p) {
    for (int i = 0; i <= kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;  // whatever fails here fails again, with its reason, where it is opened
        std::error_code ec;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) {
            errno = ec.value();
            return std::nullopt;
        }
        p = to.is_absolute() ? to : FolderOf(p) / to;
    }
    errno = ELOOP;
    return std::nullopt;
}

bool WriteAll(int fd, std::string_view data, off_t offset = -1) {
    while (!data.empty()) {
        const ssize_t n = offset < 0 ? ::write(fd, data.data(), data.size())
                                     : ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        if (offset >= 0)
            offset += n;
    }
    return true;
}

void LockExclusive(int fd) {
    // Where the file system has no locks (ENOLCK), the write goes on unlocked.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void SyncFolder(const fs::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());  // the rename is done either way; this only makes it durable sooner
}

// The file under the lock: its bytes (nullopt: no file) and what it was.
struct Locked {
    UniqueFd lock;      // the folder
    UniqueFd fileLock;  // the file, where it has several hard links
    std::optional<std::string> bytes;
    struct stat info {};
    int error = 0;
    std::string reason;
};

Locked Fail(int error, std::string reason = {}) {
    Locked l;
    l.error = error;
    l.reason = reason.empty() ? std::strerror(error) : std::move(reason);
    return l;
}

// Writers take turns on the file's folder: unlike the file, which each
// writer replaces, it stays the same object while they wait. A file with
// several hard links is locked as well, for writers that reach it through a
// link in another folder.
Locked LockAndRead(const fs::path& target) {
    Locked l;
    l.lock.Reset(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (l.lock.get() >= 0)
        LockExclusive(l.lock.get());
    else if (errno == ENOENT || errno == ENOTDIR)
        return Fail(errno);
    // else a folder we may write but not read: no lock to take there.

    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0)
        return errno == ENOENT ? std::move(l) : Fail(errno);
    if (const auto reason = NotRegularReason(st.st_mode))
        return Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, *reason);
    UniqueFd file(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    if (file.get() < 0)
        return Fail(errno);
    SmallFileRead read = ReadSmallFile(file.get());
    if (!read.bytes)
        return Fail(read.error, read.reason);
    if (read.info.st_nlink > 1) {
        LockExclusive(file.get());
        read = ReadSmallFile(file.get());  // as it is now that no other writer is at it
        if (!read.bytes)
            return Fail(read.error, read.reason);
        l.fileLock = std::move(file);
    }
    l.bytes = std::move(read.bytes);
    l.info = read.info;
    return l;
}

bool WriteInPlace(const fs::path& target, const struct stat& info, std::string_view contents, int* error) {
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    struct stat now {};
    if (fd.get() < 0 || ::fstat(fd.get(), &now) != 0) {
        *error = errno;
        return false;
    }
    if (now.st_ino != info.st_ino || now.st_dev != info.st_dev) {
        *error = EAGAIN;
        return false;
    }
    if (!WriteAll(fd.get(), contents, 0) || ::ftruncate(fd.get(), static_cast<off_t>(contents.size())) != 0 ||
        ::fsync(fd.get()) != 0) {
        *error = errno;
        return false;
    }
    return true;
}

}  // namespace

bool ReplaceFile(const fs::path& path, const FileChange& change, ReplaceStatus* status, const fs::path& startFrom) {
    ReplaceStatus ignored;
    if (!status)
        status = &ignored;
    const auto fail = [status](int error, std::string reason = {}) {
        status->error = error;
        status->reason = reason.empty() ? std::strerror(error) : std::move(reason);
        return false;
    };
    timespec start{};
    ::clock_gettime(CLOCK_REALTIME, &start);

    const std::optional<fs::path> found = FollowLinks(path);
    if (!found)
        return fail(errno);
    const fs::path& target = *found;

    Locked locked = LockAndRead(target);
    if (locked.error)
        return fail(locked.error, locked.reason);
    const bool existed = locked.bytes.has_value();
    if (existed && ::access(target.c_str(), W_OK) != 0)
        // A write-protected file stays as it is, although its folder would
        // let a rename replace it.
        return fail(errno);

    std::optional<std::string> current = locked.bytes;
    if (!existed && !startFrom.empty()) {
        SmallFileRead seed = ReadSmallFile(startFrom);
        if (seed.bytes)
            current = std::move(seed.bytes);
    }
    std::string refusal;
    const std::optional<std::string> contents = change(current, &refusal);
    if (!contents)
        return fail(EINVAL, refusal);

    if (existed && locked.info.st_nlink > 1) {
        int error = 0;
        return WriteInPlace(target, locked.info, *contents, &error) || fail(error);
    }

    const fs::path folder = FolderOf(target);
    const std::string name = target.filename().string();
    RemoveStaleTemporaries(folder, name, start);

    TemporaryFile temp;
    if (!temp.Create(folder, name))
        return fail(errno);
    if (existed) {
        // Owner first: a change of owner clears the set-id bits that the mode restores.
        // A writer who may not give the file away keeps at least its group where
        // it belongs to it; otherwise the new file is the writer's.
        const bool owned = ::fchown(temp.fd(), locked.info.st_uid, locked.info.st_gid) == 0 ||
                           ::fchown(temp.fd(), static_cast<uid_t>(-1), locked.info.st_gid) == 0;
        (void)owned;
        if (::fchmod(temp.fd(), locked.info.st_mode & 07777) != 0)
            return fail(errno);
    }
    if (!WriteAll(temp.fd(), *contents) || ::fsync(temp.fd()) != 0)
        return fail(errno);
    if (!temp.Close())
        return fail(errno);
    errno = 0;
    if (const ReplaceHook& hook = Hook(); hook && !hook(temp.path()))
        return fail(errno ? errno : EINTR, errno ? "" : "Interrupted before the file was replaced");
    if (::rename(temp.path().c_str(), target.c_str()) != 0)
        return fail(errno);
    temp.Release();
    SyncFolder(folder);
    return true;
}

void SetReplaceHookForTesting(ReplaceHook hook) { Hook() = std::move(hook); }

}  // namespace pendara::profile
