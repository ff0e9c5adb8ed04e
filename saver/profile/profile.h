#pragma once
// Profile files ("ini" files): sections in square brackets, key=value lines.
// The file is bytes in the system's code page and is never converted,
// except for a file with a UTF-16 byte-order mark (see profile_encoding.h).
// Section and key names match without regard to ASCII letter case; the first
// matching section, and in it the first matching key, is the one read and
// written. Lines before the first section header belong to no section; lines
// whose first non-blank character is ";" are comments.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "saver/profile/file_replace.h"

namespace pendara::profile {

// The value of `key` in `section` of `file`, blanks around it removed and one
// pair of matching quotes (' or ") around the whole value dropped, cut to
// bufferSize - 1 bytes. `defaultValue` (cut the same way) where the file, the
// section or the key is missing, the key line has no "=", or the file cannot
// be read (see small_file.h: no FIFO, device or oversized file is read).
// Reads the file once, in time linear in its size.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t bufferSize,
                                    const std::filesystem::path& file);

// One key and the value to store under it.
struct ProfileEntry {
    std::string_view key;
    std::string_view value;
};

// Why a write failed: errno's code (EACCES, ENOSPC, ..., EINVAL for a name
// or value refused) and its reason ("Permission denied", ...).
struct ProfileWriteError {
    int code = 0;
    std::string reason;
};

// Stores each entry in `section` of `file`, one after the other, as that
// many single writes would, and replaces the file once with the result (see
// ReplaceFile: writers take turns, the old file is kept whole or replaced
// whole, links, owner and mode are kept). For each entry: replaces the key's
// line where it exists, otherwise adds a line after the section's last key,
// or a new section "[section]" at the end of the file, or a new file. Every
// other line stays byte for byte; added lines take the line ending of the
// file's first line (CRLF for a new file or one without any line ending). A
// file with a byte-order mark keeps it and its encoding.
// Where `file` does not exist yet, the writes start from the bytes of
// `startFrom` (when given and readable) instead of an empty file.
// Gives false and leaves the old file as it was when anything fails, with
// the reason in *error. Names and values holding a line break, a key holding
// "=" or starting with "[" or ";", and a section holding "]" are refused,
// since no read could give them back; so is text that is not UTF-8 for a
// UTF-16 file, and a file that would grow beyond kMaxSettingsFileSize.
bool WritePrivateProfileStrings(std::string_view section, std::span<const ProfileEntry> entries,
                                const std::filesystem::path& file, ProfileWriteError* error = nullptr,
                                const std::filesystem::path& startFrom = {});

// The same for one value; the reason of a failure goes to *error.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file,
                               std::string* error = nullptr);

// Why the file cannot be read when it is there (a folder or a FIFO in its
// place, no permission, too large); nothing when it can, or when there is
// no file.
std::optional<std::string> ProfileReadProblem(const std::filesystem::path& file);

// For tests: see SetReplaceHookForTesting (file_replace.h).
using ProfileWriteHook = ReplaceHook;
void SetProfileWriteHookForTesting(ProfileWriteHook hook);

}  // namespace pendara::profile
