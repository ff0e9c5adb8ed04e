#include "saver/profile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace pendara {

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

std::string Reason(int err) { return std::strerror(err); }

// The whole file. nullopt with errno set when it cannot be read; ENOENT
// when it does not exist.
std::optional<std::string> ReadAll(const std::filesystem::path& file, struct stat* info) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return std::nullopt;
    }
    std::string content;
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        content.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            errno = err;
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (info)
        *info = st;
    return content;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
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

// Removes the temporary file unless the rename has taken it.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }

    bool Create(const std::filesystem::path& target) {
        static std::mt19937_64 random{std::random_device{}()};
        static unsigned counter = 0;
        const std::filesystem::path folder =
            target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
        constexpr int kAttempts = 100;
        for (int i = 0; i < kAttempts; ++i) {
            const std::string name = "." + target.filename().string() + ".tmp-" +
                                     std::to_string(::getpid()) + "-" + std::to_string(++counter) +
                                     "-" + std::to_string(random() % 1000000);
            const std::filesystem::path candidate = folder / name;
            fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                path_ = candidate;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

    bool Close() {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }
    void Release() { path_.clear(); }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

ProfileWriteHook& WriteHook() {
    static ProfileWriteHook hook;
    return hook;
}

void SyncFolder(const std::filesystem::path& target) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // the rename is done either way; this only makes it durable sooner
        ::close(fd);
    }
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t bufferSize,
                                    const std::filesystem::path& file) {
    const std::optional<std::string> text = ReadAll(file, nullptr);
    if (!text)
        return Cut(defaultValue, bufferSize);
    const Location loc = Locate(*text, Trim(section), Trim(key), true);
    if (!loc.keyFound || !loc.key.hasValue)
        return Cut(defaultValue, bufferSize);
    return Cut(Unquote(loc.key.value), bufferSize);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file,
                               std::string* error) {
    const auto fail = [error](std::string reason) {
        if (error)
            *error = std::move(reason);
        return false;
    };
    section = Trim(section);
    key = Trim(key);
    if (const auto refused = RefusedName(section, key, value))
        return fail(*refused);

    // Through a symbolic link the file itself is replaced, not the link.
    std::filesystem::path target = file;
    std::error_code ec;
    if (std::filesystem::is_symlink(file, ec)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(file, ec);
        if (!ec)
            target = resolved;
    }

    struct stat oldInfo {};
    std::optional<std::string> old = ReadAll(target, &oldInfo);
    const bool existed = old.has_value();
    if (!existed) {
        if (errno != ENOENT)
            return fail(Reason(errno));
        old.emplace();
    } else if (::access(target.c_str(), W_OK) != 0) {
        // A write-protected file stays as it is, although the folder would let
        // a rename replace it.
        return fail(Reason(errno));
    }

    const std::string contents = NewContents(*old, section, key, value);

    TemporaryFile temp;
    if (!temp.Create(target))
        return fail(Reason(errno));
    if (existed && ::fchmod(temp.fd(), oldInfo.st_mode & 07777) != 0)
        return fail(Reason(errno));
    if (!WriteAll(temp.fd(), contents) || ::fsync(temp.fd()) != 0)
        return fail(Reason(errno));
    if (!temp.Close())
        return fail(Reason(errno));
    errno = 0;
    if (const ProfileWriteHook& hook = WriteHook(); hook && !hook(temp.path()))
        return fail(errno ? Reason(errno) : "Interrupted before the file was replaced");
    if (::rename(temp.path().c_str(), target.c_str()) != 0)
        return fail(Reason(errno));
    temp.Release();
    SyncFolder(target);
    return true;
}

void SetProfileWriteHookForTesting(ProfileWriteHook hook) { WriteHook() = std::move(hook); }

}  // namespace pendara
