#pragma once
// The temporary file a replacement writes before its rename: named
// ".NAME.tmp-PID-N-RANDOM" beside the file it replaces, removed again unless
// the rename took it, also when SIGTERM, SIGINT or SIGHUP ends the program
// while it exists. Those of writers that are gone can be cleared away.

#include <ctime>
#include <filesystem>
#include <string>

#include "saver/profile/unique_fd.h"

namespace pendara::profile {

// Removes the temporary files for `name` in `folder` whose writer has gone
// (the pid in the name names no process) and that were made before `before`.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& name, const timespec& before);

class TemporaryFile {
public:
    TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // Creates a new one for `name` in `folder`; false with errno set.
    bool Create(const std::filesystem::path& folder, const std::string& name);
    int fd() const { return fd_.get(); }
    const std::filesystem::path& path() const { return path_; }
    bool Close();
    // After the rename: the name is the file's now.
    void Release();

private:
    UniqueFd fd_;
    std::filesystem::path path_;
    bool handlers_[3] = {};  // which signals' handlers this file installed
};

}  // namespace pendara::profile
