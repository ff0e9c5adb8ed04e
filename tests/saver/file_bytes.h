#pragma once
// A file's bytes, read and written whole, for tests of the settings file.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pendara::testing {

inline std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace pendara::testing
