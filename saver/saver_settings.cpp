#include "saver/saver_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "curve/model/numbers.h"
#include "saver/profile/profile.h"
#include "saver/whole_text.h"

namespace pendara::saver {

namespace {

// 255 bytes as the buffer of the profile read: at most 254 come back.
constexpr std::size_t kIniBufferSize = 255;
constexpr std::string_view kIniFileName = "Pendara.ini";

std::optional<std::string>& ExeFolderOverride() {
    static std::optional<std::string> folder;
    return folder;
}

struct WriteFailure {
    std::string path;
    std::string reason;
};

WriteFailure& LastWriteFailure() {
    static WriteFailure failure;
    return failure;
}

// Failures that a copy of the user's own gets round: the installed file or
// its folder is the system's, or read-only.
bool CannotWriteThere(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Makes the folders of `file` that are missing, private to the user as the
// base-directory convention asks for folders it creates.
bool MakeFolderOf(const std::filesystem::path& file, profile::ProfileWriteError* error) {
    std::filesystem::path made;
    for (const auto& part : file.parent_path()) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = {errno, std::strerror(errno)};
            return false;
        }
    }
    return true;
}

std::int32_t Failed(std::string path, profile::ProfileWriteError error) {
    LastWriteFailure() = {std::move(path), std::move(error.reason)};
    return 0;
}

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The folder of the running executable. /proc/self/exe names the file that
// was started, with every link on the way already followed by the kernel.
std::string RealExeFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty() || !exe.is_absolute()) {
        const fs::path here = fs::current_path(ec);
        return ec ? std::string("./") : here.string();
    }
    fs::path folder = exe.parent_path();
    const fs::path resolved = fs::weakly_canonical(folder, ec);
    if (!ec)
        folder = resolved;
    return folder.string();
}

}  // namespace

SaverSettings& TheSettings() {
    static SaverSettings settings;
    return settings;
}

double MValue(const SaverSettings& settings) {
    return std::visit([](auto m) { return static_cast<double>(m); }, settings.M);
}

float MAsSingle(const SaverSettings& settings) {
    if (const float* m = std::get_if<float>(&settings.M))
        return *m;
    return model::ToSingle(std::get<double>(settings.M));
}

double YsValue(const SaverSettings& settings) {
    if (const double* ys = std::get_if<double>(&settings.Ys))
        return *ys;
    return WholeTextToDouble(std::get<std::string>(settings.Ys));
}

std::string ExeFolder() {
    if (const auto& folder = ExeFolderOverride())
        return WithSeparator(*folder);
    return WithSeparator(RealExeFolder());
}

void SetExeFolderForTesting(std::optional<std::string> folder) {
    ExeFolderOverride() = std::move(folder);
}

std::string InstalledIniFilePath() { return ExeFolder() + std::string(kIniFileName); }

std::string UserIniFilePath() {
    // Relative folders in these variables are to be ignored, as the
    // base-directory convention says of XDG_CONFIG_HOME: they would put the
    // copy wherever the program happens to start.
    const auto absolute = [](const char* folder) { return folder && *folder == '/'; };
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); absolute(config)) {
        base = config;
    } else if (const char* home = std::getenv("HOME"); absolute(home)) {
        base = std::string(home) + "/.config";
    } else if (const passwd* user = ::getpwuid(::geteuid()); user && absolute(user->pw_dir)) {
        base = std::string(user->pw_dir) + "/.config";
    } else {
        return {};
    }
    return WithSeparator(base) + "pendara/" + std::string(kIniFileName);
}

std::string IniFilePath() {
    const std::string user = UserIniFilePath();
    struct stat st {};
    // Any entry there, even one that cannot be read, is the file in use: a
    // message about it then names it. So is one that may be there behind a
    // folder that cannot be searched: only a path that cannot exist (no
    // such entry, or a file where a folder should be) leaves the installed
    // file in use.
    if (!user.empty() && (::lstat(user.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)))
        return user;
    return InstalledIniFilePath();
}

std::string ReadIniValue(std::string_view section, std::string_view key) {
    std::string value = profile::GetPrivateProfileString(section, key, "", kIniBufferSize, IniFilePath());
    if (const std::size_t nul = value.find('\0'); nul != std::string::npos)
        value.resize(nul);
    return value;
}

std::optional<std::string> IniReadProblem() { return profile::ProfileReadProblem(IniFilePath()); }

std::int32_t WriteIniValue(std::string_view section, std::string_view key,
                           std::string_view value) {
    const profile::ProfileEntry entry{key, value};
    return WriteIniValues(section, std::span(&entry, 1));
}

std::int32_t WriteIniValues(std::string_view section, std::span<const profile::ProfileEntry> entries) {
    const std::string path = IniFilePath();
    const std::string user = UserIniFilePath();
    const std::string installed = InstalledIniFilePath();
    profile::ProfileWriteError error;
    // A copy in use that is a link to no file yet is a first copy too: it
    // starts from the installed file's bytes.
    if (profile::WritePrivateProfileStrings(section, entries, path, &error, path == user ? installed : std::string()))
        return 1;
    if (path == user || user.empty() || !CannotWriteThere(error.code))
        return Failed(path, std::move(error));
    // The installed file stays as it is; the user's copy starts from its bytes.
    if (!MakeFolderOf(user, &error) || !profile::WritePrivateProfileStrings(section, entries, user, &error, installed))
        return Failed(user, std::move(error));
    return 1;
}

std::string LastIniWritePath() { return LastWriteFailure().path; }
std::string LastIniWriteError() { return LastWriteFailure().reason; }

}  // namespace pendara::saver
