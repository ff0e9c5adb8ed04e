// Any bytes as a settings file: reading never fails, and a write stores its
// value, keeps the file's encoding and leaves every other line as it was.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "saver/profile/profile.h"
#include "saver/profile/profile_encoding.h"

namespace fs = std::filesystem;

namespace {

// A private folder for the whole run, removed at exit and when a check fails.
struct Folder {
    Folder();
    ~Folder() { Remove(); }
    void Remove() {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
    fs::path path;
};

Folder* runFolder = nullptr;

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "profile_fuzz: %s %s\n", what, detail.c_str());
    if (runFolder)
        runFolder->Remove();
    std::abort();
}

Folder::Folder() {
    std::string pattern = (fs::temp_directory_path() / "pendara-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        Fail("cannot create a temporary folder");
    path = pattern;
    runFolder = this;
}

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        Fail("cannot write the input file");
}

// Lines split on their own here, not by the code under test: "\r\n", "\n"
// and a lone "\r" end a line.
struct Line {
    std::string_view text;
    std::string_view ending;
};

std::vector<Line> Lines(std::string_view s) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t end = pos;
        while (end < s.size() && s[end] != '\r' && s[end] != '\n')
            ++end;
        std::size_t next = end;
        if (next < s.size()) {
            next += (s[next] == '\r' && next + 1 < s.size() && s[next + 1] == '\n') ? 2 : 1;
        }
        lines.push_back({s.substr(pos, end - pos), s.substr(end, next - end)});
        pos = next;
    }
    return lines;
}

bool SameLine(const Line& before, const Line& after, bool lastOfBefore) {
    // A last line without a line ending may gain one when a line goes after it.
    return before.text == after.text &&
           (before.ending == after.ending || (lastOfBefore && before.ending.empty()));
}

struct Write {
    const char* section;
    const char* key;
    const char* value;
};

constexpr Write kWrites[] = {
    {"Data", "M", "2.5"},
    {"DATA", "hs", "6"},
    {"Other", "Ys", "-8.5"},
    {"Fresh", "Key", "0.05"},
};

struct Probe {
    const char* section;
    const char* key;
};

constexpr Probe kProbes[] = {
    {"Data", "M"}, {"data", "N"}, {"DATA", "Hs"}, {"Data", "Ys"},
    {"Other", "M"}, {"Other", "Ys"}, {"Fresh", "Key"}, {"", "M"},
};

bool Matches(const Probe& p, const Write& w) {
    const auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        }
        return true;
    };
    return same(p.section, w.section) && same(p.key, w.key);
}

// The file after the write is the file before with exactly one line changed,
// or one key line (and its section line) added in one place.
void CheckOtherLinesKept(std::string_view beforeText, std::string_view afterText, const Write& w) {
    const std::vector<Line> before = Lines(beforeText);
    const std::vector<Line> after = Lines(afterText);
    if (after.size() < before.size() || after.size() > before.size() + 2)
        Fail("line count changed by", std::to_string(after.size() - before.size()));

    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() &&
           SameLine(before[prefix], after[prefix], prefix + 1 == before.size()))
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           SameLine(before[before.size() - 1 - suffix], after[after.size() - 1 - suffix], false))
        ++suffix;
    const std::size_t changedBefore = before.size() - prefix - suffix;
    const std::size_t changedAfter = after.size() - prefix - suffix;

    const std::string keyLine = std::string(w.key) + "=" + w.value;
    if (after.size() == before.size()) {
        if (changedBefore > 1)
            Fail("more than one line replaced");
        if (changedBefore == 1 && before[prefix].ending != after[prefix].ending)
            Fail("the replaced line lost its line ending");
        return;
    }
    if (changedBefore != 0)
        Fail("an old line changed while a line was added");
    if (changedAfter == 1) {
        if (after[prefix].text != keyLine)
            Fail("unexpected added line", std::string(after[prefix].text));
    } else {
        if (prefix != before.size())
            Fail("a new section not at the end");
        if (after[prefix].text != "[" + std::string(w.section) + "]" || after[prefix + 1].text != keyLine)
            Fail("unexpected added section");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder folder;
    const fs::path file = folder.path / "Pendara.ini";
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    WriteBytes(file, input);

    std::vector<std::string> probed;
    for (const Probe& p : kProbes) {
        probed.push_back(pendara::profile::GetPrivateProfileString(p.section, p.key, "<none>", 255, file));
        if (probed.back().size() > 254)
            Fail("value longer than the buffer");
    }

    const Write& w = kWrites[size % std::size(kWrites)];
    std::string error;
    if (!pendara::profile::WritePrivateProfileString(w.section, w.key, w.value, file, &error))
        Fail("write failed:", error);
    const std::string afterText = ReadBytes(file);

    if (pendara::profile::GetPrivateProfileString(w.section, w.key, "<none>", 255, file) != w.value)
        Fail("the written value does not read back");
    for (std::size_t i = 0; i < std::size(kProbes); ++i) {
        if (!Matches(kProbes[i], w) &&
            pendara::profile::GetPrivateProfileString(kProbes[i].section, kProbes[i].key, "<none>", 255, file) != probed[i])
            Fail("another value changed:", std::string(kProbes[i].section) + "/" + kProbes[i].key);
    }
    // Lines are compared in the file's own text: without a byte-order mark,
    // or UTF-16 turned into UTF-8. Turning the bytes into text and back must
    // give every byte back, and the write must keep the encoding.
    const pendara::profile::ProfileText beforeDecoded = pendara::profile::DecodeProfile(input);
    const pendara::profile::ProfileText afterDecoded = pendara::profile::DecodeProfile(afterText);
    if (pendara::profile::EncodeProfile(beforeDecoded) != input)
        Fail("decoding and encoding changed the bytes");
    if (afterDecoded.encoding != beforeDecoded.encoding || afterDecoded.oddByte != beforeDecoded.oddByte)
        Fail("the write changed the file's encoding");
    CheckOtherLinesKept(beforeDecoded.text, afterDecoded.text, w);

    // Writing the same value again changes nothing.
    if (!pendara::profile::WritePrivateProfileString(w.section, w.key, w.value, file, &error))
        Fail("second write failed:", error);
    if (ReadBytes(file) != afterText)
        Fail("a second identical write changed the file");
    return 0;
}
