#pragma once
// Changing a small file as one step: its current bytes are read under a lock,
// turned into the new bytes, and the new bytes replace the file in a single
// rename, so that a reader, a kill or a second writer at any moment sees the
// old file or the new one whole, and two writers one after the other.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pendara::profile {

struct ReplaceStatus {
    int error = 0;       // errno of a failure, EINVAL for a refusal by `change`
    std::string reason;  // "Permission denied", ..., or the refusal's own words
};

// Gives the new bytes from the current ones (nullopt: no file yet), or
// nullopt with *refusal set to refuse the change.
using FileChange =
    std::function<std::optional<std::string>(const std::optional<std::string>& current, std::string* refusal)>;

// Applies `change` to the file at `path` and gives true when the new bytes
// are in place; false with *status set, the file as it was, otherwise.
//
// - Writers of this function on the same file take turns (flock on the
//   file's folder, and on the file too where it has several hard links), so
//   none loses another's change.
// - A symbolic link, dangling or not, is followed: the file it names is
//   written (and created where missing); the link stays.
// - The new bytes go to a temporary file ".NAME.tmp-PID-..." beside the file,
//   flushed to disk, with the old file's owner (where the writer may set it),
//   group and mode, then renamed over it. Temporary files of writers that
//   are gone are removed; SIGTERM, SIGINT or SIGHUP during the write remove
//   this one before the program ends.
// - A file with several hard links is written in place, so that every link
//   keeps seeing it.
// - A write-protected file is left alone (EACCES), as is anything that is
//   not a regular file.
// - Where `path` does not exist, `change` gets the bytes of `startFrom`
//   (when that names a file that can be read) as the current ones.
bool ReplaceFile(const std::filesystem::path& path, const FileChange& change, ReplaceStatus* status,
                 const std::filesystem::path& startFrom = {});

// For tests: called with the temporary file's path once it is written and
// flushed, just before the rename. Returning false makes the write fail (as
// a crash there would), with errno's reason when the hook sets errno; a
// thrown exception passes through, the temporary file removed first. An
// empty function removes the hook.
using ReplaceHook = std::function<bool(const std::filesystem::path& temporaryFile)>;
void SetReplaceHookForTesting(ReplaceHook hook);

}  // namespace pendara::profile
