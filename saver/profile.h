#pragma once
// Profile files ("ini" files): sections in square brackets, key=value lines.
// The file is bytes in the system's ANSI code page and is never converted.
// Section and key names match without regard to ASCII letter case; the first
// matching section, and in it the first matching key, is the one read and
// written. Lines before the first section header belong to no section; lines
// whose first non-blank character is ";" are comments.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pendara {

// The value of `key` in `section` of `file`, blanks around it removed and one
// pair of matching quotes (' or ") around the whole value dropped, cut to
// bufferSize - 1 bytes. `defaultValue` (cut the same way) where the file, the
// section or the key is missing, the key line has no "=", or the file cannot
// be read. Reads the file once, in time linear in its size.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t bufferSize,
                                    const std::filesystem::path& file);

// Stores `value` under `key` in `section` of `file`: replaces the key's line
// where it exists, otherwise adds a line after the section's last key, or a
// new section "[section]" at the end of the file, or a new file. Every other
// line stays byte for byte; added lines take the line ending of the file's
// first line (CRLF for a new file or one without any line ending).
// The new contents go to a temporary file beside the old one that is flushed
// to disk and then renamed over it, so the old file is either kept whole or
// replaced whole; the new file keeps the old one's permission bits. A file
// reached through a symbolic link is written where the link points.
// Gives false and leaves the old file as it was when anything fails; the
// reason ("Permission denied", "No space left on device", ...) then goes to
// *error. Names and values holding a line break, a key holding "=" or
// starting with "[" or ";", and a section holding "]" are refused, since no
// read could give them back.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file,
                               std::string* error = nullptr);

// For tests: called with the temporary file's path once it is written and
// flushed, just before the rename. Returning false makes the write fail (as
// a crash there would); a thrown exception passes through the writer, which
// removes its temporary file first. An empty function removes the hook.
// A hook that fails with errno set (ENOSPC, say) makes the write fail for
// that reason, as a full disk would.
using ProfileWriteHook = std::function<bool(const std::filesystem::path& temporaryFile)>;
void SetProfileWriteHookForTesting(ProfileWriteHook hook);

}  // namespace pendara
