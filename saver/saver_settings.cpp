#include "saver/saver_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "curve/numbers.h"
#include "saver/profile.h"
#include "saver/whole_text.h"

namespace pendara {

namespace {

// 255 bytes as the buffer of the profile read: at most 254 come back.
constexpr std::size_t kIniBufferSize = 255;
constexpr std::string_view kIniFileName = "Pendara.ini";

std::optional<std::string>& ExeFolderOverride() {
    static std::optional<std::string> folder;
    return folder;
}

std::string& LastWriteError() {
    static std::string reason;
    return reason;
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
    return ToSingle(std::get<double>(settings.M));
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

std::string IniFilePath() { return ExeFolder() + std::string(kIniFileName); }

std::string ReadIniValue(std::string_view section, std::string_view key) {
    std::string value = GetPrivateProfileString(section, key, "", kIniBufferSize, IniFilePath());
    if (const std::size_t nul = value.find('\0'); nul != std::string::npos)
        value.resize(nul);
    return value;
}

std::optional<std::string> IniReadProblem() {
    const std::string path = IniFilePath();
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (ec) return ec.message();
    if (std::filesystem::is_directory(status)) return std::strerror(EISDIR);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::strerror(errno);
    std::fclose(file);
    return std::nullopt;
}

std::int32_t WriteIniValue(std::string_view section, std::string_view key,
                           std::string_view value) {
    std::string reason;
    if (WritePrivateProfileString(section, key, value, IniFilePath(), &reason))
        return 1;
    LastWriteError() = std::move(reason);
    return 0;
}

std::string LastIniWriteError() { return LastWriteError(); }

}  // namespace pendara
