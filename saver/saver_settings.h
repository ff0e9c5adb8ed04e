#pragma once
// The saver's one shared record, and the access to its settings file
// Pendara.ini beside the executable, or the user's own copy of it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <variant>

#include "saver/profile/profile.h"

namespace pendara::saver {

struct SaverSettings {
    std::variant<float, double> M = 0.0f;  // held at the width stored last
    float N = 0.0f;
    float S = 0.0f;  // precision step, degrees
    float theta = 0.0f;
    double lastX = 0.0;
    float lastY = 0.0f;
    std::variant<std::string, double> Ys;  // the file's text until a number is stored
    std::int16_t Xs = 0;
    std::int16_t preview = 0;  // -1 true, 0 false
    std::int16_t Hs = 0;
};

// The one instance for the whole run.
SaverSettings& TheSettings();

// M at its held width, widened to 64 bits.
double MValue(const SaverSettings& settings);
// M as a 32-bit float; a held 64-bit value beyond the float range throws
// NumberError(Overflow).
float MAsSingle(const SaverSettings& settings);
// Ys as a number: a held text goes through the whole-text conversion each
// time, so it throws NumberError(TypeMismatch) or (Overflow) as that does.
double YsValue(const SaverSettings& settings);

// The folder of the executable itself (symbolic links, such as a launcher
// link on PATH, resolved), ending with "/"; "/" for the root folder.
std::string ExeFolder();
// For tests: a folder that ExeFolder gives instead (a final "/" is added
// where missing); nullopt goes back to the real one.
void SetExeFolderForTesting(std::optional<std::string> folder);

// The settings file: the user's own copy (UserIniFilePath) where that
// exists (also as a link to no file yet, or behind a folder that cannot be
// searched), otherwise InstalledIniFilePath; formed anew at every call.
std::string IniFilePath();
// ExeFolder() followed by "Pendara.ini".
std::string InstalledIniFilePath();
// ${XDG_CONFIG_HOME:-~/.config}/pendara/Pendara.ini, where a relative
// XDG_CONFIG_HOME or HOME counts as not set (~ is then the home folder of
// the user's account); empty where the user has no home folder.
std::string UserIniFilePath();

// The value of the key in that section of the settings file, at most 254
// bytes and up to the first NUL byte; the empty text when the file, the
// section or the key is missing or the file cannot be read.
std::string ReadIniValue(std::string_view section, std::string_view key);

// Why the settings file cannot be read, when it is there and cannot be (a
// folder or a FIFO in its place, no permission, too large); nothing when it
// can, or when there is no file yet.
std::optional<std::string> IniReadProblem();

// Stores the value; nonzero when it was stored, 0 when not.
std::int32_t WriteIniValue(std::string_view section, std::string_view key,
                           std::string_view value);

// Stores the values in their order, as that many WriteIniValue calls would,
// with the file replaced once; nonzero when all were stored, 0 when none was.
// Where the installed file cannot be replaced (no permission for the file or
// its folder, a read-only file system) and the user has no copy yet, the
// user's copy is made from the installed file's bytes with the values
// stored into it, and every later read and write goes to the copy. A copy in
// use that is a link to no file yet is made the same way, through the link.
std::int32_t WriteIniValues(std::string_view section, std::span<const profile::ProfileEntry> entries);

// The file the last failed write went to, and why it failed ("Permission
// denied", ...), for a message; empty while no write has failed.
std::string LastIniWritePath();
std::string LastIniWriteError();

}  // namespace pendara::saver
