/*
 * Reads a whole regular file into memory under a size limit, reporting failure as an errno code
 * with a message. The overload for a path checks the type, opens the file and passes the
 * descriptor to the other overload, which checks again because the path may name something else by
 * then. The size from fstat only sets the first buffer; the reads decide the final length.
 */
#include "saver/profile/small_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pendara::profile {
namespace {

SmallFileRead Failed(int error, std::string reason) {
    SmallFileRead r;
    r.error = error;
    r.reason = std::move(reason);
    return r;
}

SmallFileRead Failed(int error) { return Failed(error, std::strerror(error)); }

}  // namespace

std::string TooLargeReason(std::size_t size, std::size_t maxSize) {
    return "File too large: " + std::to_string(size) + " bytes (at most " + std::to_string(maxSize) + ")";
}

std::optional<std::string> NotRegularReason(mode_t mode) {
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return std::strerror(EISDIR);
    const char* kind = S_ISFIFO(mode)   ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "of an unknown type";
    return std::string("Not a regular file (") + kind + ")";
}

SmallFileRead ReadSmallFile(int fd, std::size_t maxSize) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Failed(errno);
    if (const auto reason = NotRegularReason(st.st_mode))
        return Failed(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, *reason);
    if (st.st_size < 0 || static_cast<std::size_t>(st.st_size) > maxSize)
        return Failed(EFBIG, TooLargeReason(static_cast<std::size_t>(st.st_size), maxSize));

    std::string content(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t have = 0;
    // One byte more than allowed shows a file that grew past the limit.
    for (;;) {
        // A full buffer does not prove the end was reached, so it grows and reads again until
        // pread gives 0. A file of 10 bytes fills its buffer, which grows to 4096 under the
        // default limit, and the next read ends the loop. An empty file also grows first, since a
        // read of zero bytes would look like the end.
        if (have == content.size()) {
            if (content.size() > maxSize)
                return Failed(EFBIG, TooLargeReason(content.size(), maxSize));
            content.resize(std::min(maxSize + 1, std::max<std::size_t>(content.size() * 2, 4096)));
        }
        // Reading at explicit offsets starts at byte 0 wherever the descriptor stands, and leaves
        // its position unchanged.
        const ssize_t n = ::pread(fd, content.data() + have, content.size() - have, static_cast<off_t>(have));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Failed(errno);
        }
        have += static_cast<std::size_t>(n);
    }
    if (have > maxSize)
        return Failed(EFBIG, TooLargeReason(have, maxSize));
    content.resize(have);
    SmallFileRead r;
    r.bytes = std::move(content);
    // Taken before the reading, so its size can differ from the length of bytes if the file
    // changed meanwhile.
    r.info = st;
    return r;
}

SmallFileRead ReadSmallFile(const std::filesystem::path& path, std::size_t maxSize) {
    // Looked at before it is opened: opening a device may already do something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Failed(errno);
    if (const auto reason = NotRegularReason(st.st_mode))
        return Failed(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, *reason);
    // Without blocking: a FIFO put in its place meanwhile must not stop us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Failed(errno);
    // Any error code is already stored in r, so the close that follows cannot overwrite it.
    SmallFileRead r = ReadSmallFile(fd, maxSize);
    ::close(fd);
    return r;
}

}  // namespace pendara::profile
