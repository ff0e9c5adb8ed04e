#pragma once
// Reading a settings file whole, safely whatever sits at its path: a FIFO,
// a device or a folder is refused without waiting on it, and so is a file
// beyond a few megabytes, so that a read never blocks and never exhausts
// memory.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace pendara::profile {

// Settings files are a few hundred bytes; this leaves room for long comments.
inline constexpr std::size_t kMaxSettingsFileSize = 8u << 20;

struct SmallFileRead {
    std::optional<std::string> bytes;  // nullopt: not read
    int error = 0;                     // errno of the failure; ENOENT: no file
    std::string reason;                // for a message: "Is a directory", ...
    struct stat info {};               // of the file read
};

// The bytes of the regular file at `path` (symbolic links followed).
SmallFileRead ReadSmallFile(const std::filesystem::path& path,
                            std::size_t maxSize = kMaxSettingsFileSize);

// The same from a file already open (read from its start).
SmallFileRead ReadSmallFile(int fd, std::size_t maxSize = kMaxSettingsFileSize);

// For a message: "File too large: SIZE bytes (at most MAX)".
std::string TooLargeReason(std::size_t size, std::size_t maxSize = kMaxSettingsFileSize);

// Why a file of that type is no settings file ("Is a directory",
// "Not a regular file (a FIFO)", ...), or nothing for a regular file.
std::optional<std::string> NotRegularReason(mode_t mode);

}  // namespace pendara::profile
