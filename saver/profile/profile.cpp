#include "saver/profile/profile.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "saver/profile/profile_encoding.h"
#include "saver/profile/small_file.h"

namespace pendara::profile {

namespace {

// One line of the file: its text [begin, end) and its line ending
// [end, next): "\r\n", "\n", a lone "\r", or nothing at the end of the file.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

// Calls visit(line) for each line in order until it returns false.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        const std::size_t brk = text.find_first_of("\r\n", pos);
        if (brk == std::string_view::npos) {
            line.end = line.next = text.size();
        } else {
            line.end = brk;
            line.next = brk + 1;
            if (text[brk] == '\r' && line.next < text.size() && text[line.next] == '\n')
                ++line.next;
        }
        if (!visit(line))
            return;
        pos = line.next;
    }
}

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

enum class LineKind { Blank, Comment, Header, Key };

// What a line holds. For a header, `name` is the text between "[" and the
// last "]"; for a key line, `name` is the key and `value` the text after the
// first "=", both trimmed (hasValue false when there is no "=").
struct Parsed {
    LineKind kind = LineKind::Blank;
    std::string_view name;
    std::string_view value;
    bool hasValue = false;
};

Parsed ParseLine(std::string_view text) {
    Parsed p;
    const std::string_view t = Trim(text);
    if (t.empty())
        return p;
    if (t.front() == ';') {
        p.kind = LineKind::Comment;
        return p;
    }
    if (t.front() == '[') {
        const std::size_t close = t.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            p.kind = LineKind::Header;
            p.name = Trim(t.substr(1, close - 1));
            return p;
        }
        // "[" without "]": an ordinary line, as below.
    }
    p.kind = LineKind::Key;
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
        p.name = t;
    } else {
        p.name = Trim(t.substr(0, eq));
        p.value = Trim(t.substr(eq + 1));
        p.hasValue = true;
    }
    return p;
}

// Where a key of a section is, or where it would go.
struct Location {
    bool sectionFound = false;
    bool keyFound = false;
    Line keyLine;
    Parsed key;                  // views into the file's text
    std::optional<Line> anchor;  // the section's last key line, else its header
};

Location Locate(std::string_view text, std::string_view section, std::string_view key,
                bool stopAtKey) {
    Location loc;
    bool inSection = false;
    ForEachLine(text, [&](const Line& line) {
        const Parsed p = ParseLine(text.substr(line.begin, line.end - line.begin));
        if (p.kind == LineKind::Header) {
            if (inSection)
                return false;  // the first matching section is the only one used
            if (SameName(p.name, section)) {
                inSection = loc.sectionFound = true;
                loc.anchor = line;
            }
            return true;
        }
        if (!inSection || p.kind != LineKind::Key)
            return true;
        loc.anchor = line;
        if (!loc.keyFound && SameName(p.name, key)) {
            loc.keyFound = true;
            loc.keyLine = line;
            loc.key = p;
            if (stopAtKey)
                return false;
        }
        return true;
    });
    return loc;
}

std::string Cut(std::string_view s, std::size_t bufferSize) {
    if (bufferSize == 0)
        return {};
    return std::string(s.substr(0, bufferSize - 1));
}

// A value enclosed in matching single or double quotes comes back without them.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The line ending of the file's first line; CRLF, the ending of profile files
// on the system the format comes from, where the file has none yet.
std::string_view LineEnding(std::string_view text) {
    std::string_view ending = "\r\n";
    ForEachLine(text, [&](const Line& line) {
        if (line.next > line.end)
            ending = text.substr(line.end, line.next - line.end);
        return false;
    });
    return ending;
}

std::string NewContents(std::string_view old, std::string_view section, std::string_view key,
                        std::string_view value) {
    const std::string_view eol = LineEnding(old);
    const Location loc = Locate(old, section, key, false);
    std::string out;
    out.reserve(old.size() + section.size() + key.size() + value.size() + 8);

    if (loc.keyFound) {
        // The line keeps its indentation, the key's own spelling, the "="
        // with the blanks after it, and its line ending; only the value changes.
        const Line& line = loc.keyLine;
        std::size_t keep;
        if (loc.key.hasValue) {
            keep = line.begin + old.substr(line.begin, line.end - line.begin).find('=') + 1;
            while (keep < line.end && IsBlank(old[keep]))
                ++keep;
        } else {
            keep = static_cast<std::size_t>(loc.key.name.data() + loc.key.name.size() - old.data());
        }
        out.append(old, 0, keep);
        if (!loc.key.hasValue)
            out += '=';
        out += value;
        out.append(old, line.end);
        return out;
    }

    std::string added;
    if (!loc.sectionFound) {
        added += '[';
        added += section;
        added += ']';
        added += eol;
    }
    const std::size_t at = loc.sectionFound ? loc.anchor->next : old.size();
    added += key;
    added += '=';
    added += value;
    // A lone CR before the LF that starts the next line would join it into
    // one CRLF ending and swallow that line.
    added += eol == "\r" && at < old.size() && old[at] == '\n' ? std::string_view("\r\n") : eol;

    const bool endsOpen =
        at > 0 && (loc.sectionFound ? loc.anchor->next == loc.anchor->end
                                    : old.back() != '\n' && old.back() != '\r');
    out.append(old, 0, at);
    if (endsOpen)
        out += eol;
    out += added;
    out.append(old, at);
    return out;
}

std::optional<std::string> RefusedName(std::string_view section, std::string_view key,
                                       std::string_view value) {
    const auto hasBreak = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    if (hasBreak(section) || section.find(']') != std::string_view::npos)
        return "Invalid section name";
    if (key.empty() || hasBreak(key) || key.find('=') != std::string_view::npos ||
        key.front() == '[' || key.front() == ';')
        return "Invalid key name";
    if (hasBreak(value))
        return "Invalid value: it holds a line break";
    return std::nullopt;
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t bufferSize,
                                    const std::filesystem::path& file) {
    SmallFileRead read = ReadSmallFile(file);
    if (!read.bytes)
        return Cut(defaultValue, bufferSize);
    const ProfileText text = DecodeProfile(*read.bytes);
    const Location loc = Locate(text.text, Trim(section), Trim(key), true);
    if (!loc.keyFound || !loc.key.hasValue)
        return Cut(defaultValue, bufferSize);
    return Cut(Unquote(loc.key.value), bufferSize);
}

std::optional<std::string> ProfileReadProblem(const std::filesystem::path& file) {
    const SmallFileRead read = ReadSmallFile(file);
    if (read.bytes || read.error == ENOENT)
        return std::nullopt;
    return read.reason;
}

bool WritePrivateProfileStrings(std::string_view section, std::span<const ProfileEntry> entries,
                                const std::filesystem::path& file, ProfileWriteError* error,
                                const std::filesystem::path& startFrom) {
    const auto fail = [error](int code, std::string reason) {
        if (error)
            *error = {code, std::move(reason)};
        return false;
    };
    section = Trim(section);
    for (const ProfileEntry& e : entries) {
        if (const auto refused = RefusedName(section, Trim(e.key), e.value))
            return fail(EINVAL, *refused);
    }
    const FileChange change = [&](const std::optional<std::string>& current, std::string* refusal)
        -> std::optional<std::string> {
        ProfileText text = DecodeProfile(current.value_or(std::string()));
        for (const ProfileEntry& e : entries) {
            if (!FitsProfileEncoding(section, text.encoding) || !FitsProfileEncoding(e.key, text.encoding) ||
                !FitsProfileEncoding(e.value, text.encoding)) {
                *refusal = "Invalid text: a UTF-16 file takes UTF-8 names and values";
                return std::nullopt;
            }
            text.text = NewContents(text.text, section, Trim(e.key), e.value);
        }
        std::string bytes = EncodeProfile(text);
        if (bytes.size() > kMaxSettingsFileSize) {
            // No read would take it back.
            *refusal = TooLargeReason(bytes.size());
            return std::nullopt;
        }
        return bytes;
    };
    ReplaceStatus status;
    if (!ReplaceFile(file, change, &status, startFrom))
        return fail(status.error, status.reason);
    return true;
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file,
                               std::string* error) {
    const ProfileEntry entry{key, value};
    ProfileWriteError failure;
    if (WritePrivateProfileStrings(section, std::span(&entry, 1), file, &failure))
        return true;
    if (error)
        *error = std::move(failure.reason);
    return false;
}

void SetProfileWriteHookForTesting(ProfileWriteHook hook) { SetReplaceHookForTesting(std::move(hook)); }

}  // namespace pendara::profile
