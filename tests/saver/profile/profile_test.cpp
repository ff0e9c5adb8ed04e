// The profile-file reader and writer, on files in a private temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/saver/file_bytes.h"
#include "saver/profile/profile.h"
#include "saver/profile/small_file.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using pendara::testing::ReadBytes;
using pendara::testing::WriteBytes;

// Root passes permission checks regardless of the mode bits, so tests that expect a refusal from
// those bits ask this first and leave the check out.
bool RunningAsRoot() { return ::geteuid() == 0; }

// A row of a table below that fails names itself in the message, not its
// bytes.
template <class Case>
    requires requires(const Case& c) { std::string_view(c.name); }
// GoogleTest finds this by the argument's namespace when it prints a failed parameter. The
// constraint limits it to types whose `name` converts to a string_view, so strings and numbers
// keep their usual printing. Case types in the nested namespace `more` are reached through the
// using-declaration there.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Gives each test a new empty folder and the path of a settings file in it. The file itself is not
// created, so a test that writes nothing first starts with no file. The write hook lives outside
// the fixture and stays set from one write to the next, which is why TearDown has to clear it.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pendara-profile-XXXXXX").string();
        // mkdtemp replaces the six X's in the buffer it is given, so the pattern must be a
        // writable string, and it is the folder's real name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = folder / "Pendara.ini";
    }
    void TearDown() override {
        // A hook left behind would run in the next test's writes, with references to local
        // variables that no longer exist.
        pendara::profile::SetProfileWriteHookForTesting({});
        std::error_code ec;
        // A test that stops at a failed assertion may leave the folder read-only, and then its
        // entries could not be removed. The error_code overloads keep a cleanup problem from
        // throwing out of TearDown.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder, ec);
    }

    // Names in the folder other than the settings file: temporary files
    // that a write left behind.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename() != "Pendara.ini")
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // The temporary files of writes in the folder.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Matches by the marker in the name rather than by exclusion, for tests that put other
            // files of their own into the folder, where Leftovers would report those too.
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Returns the text `<default>` when the reader finds no value, which sets a missing key apart
    // from a key with an empty value. The size 255 leaves room for 254 characters, so longer
    // values need a direct call.
    std::string Read(std::string_view section, std::string_view key) const {
        return pendara::profile::GetPrivateProfileString(section, key, "<default>", 255, file);
    }

    fs::path folder;
    fs::path file;
};

// One file content and one question to it. `contents` is a std::string because a row holds NUL
// bytes, which a plain C string would end at.
struct ReadCase {
    const char* name;
    std::string contents;
    const char* section;
    const char* key;
    // `<default>` here means that the key must not be found, since that is the default Read
    // passes.
    const char* expected;
};

// The name becomes the suffix of the test's name, so it must be unique in its table and made of
// letters, digits and underscores.
std::string PrintReadCase(const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; }

class ProfileRead : public ProfileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileRead, FindsTheValue) {
    const ReadCase& c = GetParam();
    WriteBytes(file, c.contents);
    EXPECT_EQ(Read(c.section, c.key), c.expected);
}

// The rows fix the reader's rules. Names compare without regard to case and outer blanks; the
// first match wins, and a second copy of a section is not searched even for a key the first one
// lacks. The value starts after the first equals sign, so `M=a = b` gives `a = b`. Outer blanks go
// before a matching pair of quotes does, so `M="2.5 "` gives `2.5 ` with its blank. An opening
// bracket without a closing one starts no section, so the lines after it still belong to the
// section before.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileRead,
    ::testing::Values(
        ReadCase{"section_upper_read_as_Data", "[DATA]\r\nM=2\r\n", "Data", "M", "2"},
        ReadCase{"section_mixed_read_as_DATA", "[Data]\r\nM=2\r\n", "DATA", "M", "2"},
        ReadCase{"section_lower_read_as_DATA", "[data]\r\nM=2\r\n", "DATA", "M", "2"},
        ReadCase{"key_m_read_as_M", "[Data]\r\nm=3\r\n", "Data", "M", "3"},
        ReadCase{"key_hs_read_as_Hs", "[Data]\r\nhs=6\r\n", "Data", "Hs", "6"},
        ReadCase{"lf_file", "[Data]\nM=1\nN=2\n", "Data", "N", "2"},
        ReadCase{"crlf_file", "[Data]\r\nM=1\r\nN=2\r\n", "Data", "N", "2"},
        ReadCase{"cr_only_file", "[Data]\rM=1\rN=2\r", "Data", "N", "2"},
        ReadCase{"no_line_ending_at_end", "[Data]\nM=7", "Data", "M", "7"},
        ReadCase{"blanks_around_key_and_value", "  [Data]  \n \t M \t=  2.5 \t\n", "Data", "M", "2.5"},
        ReadCase{"blanks_inside_brackets", "[ Data ]\nM=4\n", "Data", "M", "4"},
        ReadCase{"blanks_in_asked_names", "[Data]\nM=4\n", " Data ", " M ", "4"},
        ReadCase{"value_keeps_inner_blanks_and_equals", "[Data]\nM=a = b\n", "Data", "M", "a = b"},
        ReadCase{"double_quotes_dropped", "[Data]\nM=\"2.5 \"\n", "Data", "M", "2.5 "},
        ReadCase{"single_quotes_dropped", "[Data]\nM='x'\n", "Data", "M", "x"},
        ReadCase{"unmatched_quote_kept", "[Data]\nM=\"x\n", "Data", "M", "\"x"},
        ReadCase{"empty_value_is_not_the_default", "[Data]\nM=\n", "Data", "M", ""},
        ReadCase{"first_key_wins", "[Data]\nM=1\nM=2\n", "Data", "M", "1"},
        ReadCase{"first_section_wins", "[Data]\nM=1\n[DATA]\nM=2\nN=3\n", "Data", "M", "1"},
        ReadCase{"second_copy_of_section_unused", "[Data]\nM=1\n[DATA]\nN=3\n", "Data", "N", "<default>"},
        ReadCase{"key_in_other_section", "[Other]\nM=1\n[Data]\nN=2\n", "Data", "M", "<default>"},
        ReadCase{"missing_section", "[Other]\nM=1\n", "Data", "M", "<default>"},
        ReadCase{"missing_key", "[Data]\nN=1\n", "Data", "M", "<default>"},
        ReadCase{"key_before_any_section", "M=1\n[Data]\n", "Data", "M", "<default>"},
        ReadCase{"comment_is_no_key", "[Data]\n;M=5\n  ; M=6\n", "Data", "M", "<default>"},
        ReadCase{"key_without_equals", "[Data]\nM\n", "Data", "M", "<default>"},
        ReadCase{"bracket_without_close_is_no_section", "[Data]\n[Other\nM=1\n", "Data", "M", "1"},
        ReadCase{"last_close_bracket_ends_name", "[Da]ta]\nM=1\n", "Da]ta", "M", "1"},
        ReadCase{"nul_and_high_bytes_elsewhere", "\x01\xff\n[Data]\nX=\0\x80\nM=3\n"s, "Data", "M", "3"},
        ReadCase{"empty_file", "", "Data", "M", "<default>"}),
    PrintReadCase);

// Reading has no error result here: whatever stops the file from being opened or read must look
// the same as an absent key.
TEST_F(ProfileTest, MissingOrUnreadableFileGivesTheDefault) {
    EXPECT_EQ(Read("Data", "M"), "<default>") << "no file";

    fs::create_directory(file);
    EXPECT_EQ(Read("Data", "M"), "<default>") << "a folder in the file's place";
    // The folder has to go, or the later step could not create a regular file under the same name.
    fs::remove(file);

    WriteBytes(folder / "plain", "x");
    EXPECT_EQ(pendara::profile::GetPrivateProfileString("Data", "M", "d", 255, folder / "plain" / "Pendara.ini"), "d")
        << "a path through a regular file";

    // The file's mode need not be restored afterwards, because removing a file takes write
    // permission on its folder, not on the file.
    if (!RunningAsRoot()) {
        WriteBytes(file, "[Data]\nM=1\n");
        fs::permissions(file, fs::perms::none);
        EXPECT_EQ(Read("Data", "M"), "<default>") << "no read permission";
    }
}

// The size counts a terminating NUL as the Windows function of this name does, so size n yields at
// most n - 1 characters. With 300 characters stored, 255 gives 254 and 301 gives all 300; sizes 1
// and 0 both give an empty string, so the subtraction must not wrap at 0. The default is cut by
// the same rule: `abcdef` with size 4 becomes `abc`.
TEST_F(ProfileTest, ValueAndDefaultAreCutToBufferSizeLessOne) {
    const std::string longValue(300, 'v');
    WriteBytes(file, "[Data]\r\nYs=" + longValue + "\r\n");
    EXPECT_EQ(pendara::profile::GetPrivateProfileString("Data", "Ys", "", 255, file), std::string(254, 'v'));
    EXPECT_EQ(pendara::profile::GetPrivateProfileString("Data", "Ys", "", 301, file), longValue);
    EXPECT_EQ(pendara::profile::GetPrivateProfileString("Data", "Ys", "", 1, file), "");
    EXPECT_EQ(pendara::profile::GetPrivateProfileString("Data", "Ys", "", 0, file), "");
    EXPECT_EQ(pendara::profile::GetPrivateProfileString("Data", "M", "abcdef", 4, file), "abc");
}

TEST_F(ProfileTest, HugeLineWithoutLineEnding) {
    // The last line is an opening bracket and 1048576 further bytes with neither a closing bracket
    // nor a line ending. It is no section, so the search for N runs through it to the end of the
    // file while still inside Data.
    std::string contents = "[Data]\nM=1\n[" + std::string(1 << 20, 'x');
    WriteBytes(file, contents);
    EXPECT_EQ(Read("Data", "M"), "1");
    EXPECT_EQ(Read("Data", "N"), "<default>");
}

// One write with the exact bytes of the file on both sides of it. The table's test also reads the
// value back, so a row's value must be one the reader returns unchanged: no outer blanks, no
// enclosing quotes, at most 254 characters.
struct WriteCase {
    const char* name;
    std::string before;  // "<none>": no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

std::string PrintWriteCase(const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; }

class ProfileWrite : public ProfileTest, public ::testing::WithParamInterface<WriteCase> {};

// Compares the whole file, not just the value, so that a change to a foreign line, a line ending
// or a blank shows up. The read afterwards proves that the reader and the writer agree on where
// the key is.
TEST_P(ProfileWrite, ChangesOnlyItsLine) {
    const WriteCase& c = GetParam();
    // SetUp creates just the folder, so leaving this step out is enough to have no file.
    if (c.before != "<none>")
        WriteBytes(file, c.before);
    std::string error;
    ASSERT_TRUE(pendara::profile::WritePrivateProfileString(c.section, c.key, c.value, file, &error)) << error;
    EXPECT_EQ(ReadBytes(file), c.after);
    EXPECT_EQ(Read(c.section, c.key), c.value);
    EXPECT_TRUE(Leftovers().empty());
}

// A replaced value takes the blanks after it along, but the key's spelling and the blanks around
// the equals sign stay: `  m = 1 ` becomes `  m = 3`. A new key goes right after the section's
// last key, before blank lines and comments that follow. New lines take the ending of the file's
// first line, and CRLF if there is none. After a first line ending in a lone CR they get CRLF too:
// with a bare CR, the new line and the LF of the empty line behind it would merge into one line
// ending.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileWrite,
    ::testing::Values(
        WriteCase{"new_file_is_crlf", "<none>", "Data", "M", "2.5", "[Data]\r\nM=2.5\r\n"},
        WriteCase{"empty_file_is_crlf", "", "Data", "M", "2.5", "[Data]\r\nM=2.5\r\n"},
        WriteCase{"replace_in_place_lf",
                  "; settings\n[Other]\nM=9\n\n[Data]\nM=1\nN=2\n", "Data", "M", "2.5",
                  "; settings\n[Other]\nM=9\n\n[Data]\nM=2.5\nN=2\n"},
        WriteCase{"replace_keeps_spelling_spacing_and_crlf",
                  "[data]\r\n  m = 1 \r\nN=2\r\n", "Data", "M", "3",
                  "[data]\r\n  m = 3\r\nN=2\r\n"},
        WriteCase{"replace_on_last_line_without_ending", "[Data]\nM=1", "Data", "M", "22",
                  "[Data]\nM=22"},
        WriteCase{"replace_in_first_of_two_sections",
                  "[Data]\nM=1\n[DATA]\nM=2\n", "Data", "M", "5",
                  "[Data]\nM=5\n[DATA]\nM=2\n"},
        WriteCase{"key_without_equals_gets_value", "[Data]\nM\nN=1\n", "Data", "M", "4",
                  "[Data]\nM=4\nN=1\n"},
        WriteCase{"new_key_after_last_key_of_section",
                  "[Data]\nM=1\n\n; next\n[Other]\nX=1\n", "Data", "N", "2",
                  "[Data]\nM=1\nN=2\n\n; next\n[Other]\nX=1\n"},
        WriteCase{"new_key_in_section_without_keys",
                  "[Data]\r\n\r\n[Other]\r\nX=1\r\n", "Data", "Hs", "6",
                  "[Data]\r\nHs=6\r\n\r\n[Other]\r\nX=1\r\n"},
        WriteCase{"new_key_after_open_last_line", "[Data]\nM=1", "Data", "N", "2",
                  "[Data]\nM=1\nN=2\n"},
        WriteCase{"new_section_at_end_crlf", "[Other]\r\nX=1\r\n", "Data", "M", "2.5",
                  "[Other]\r\nX=1\r\n[Data]\r\nM=2.5\r\n"},
        WriteCase{"new_section_after_open_last_line", "[Other]\nX=1", "Data", "M", "2.5",
                  "[Other]\nX=1\n[Data]\nM=2.5\n"},
        WriteCase{"lone_cr_does_not_join_next_lf_line", "[Data]\rM=1\r\n\n[Other]\r", "Data", "N", "2",
                  "[Data]\rM=1\r\nN=2\r\n\n[Other]\r"},
        WriteCase{"line_ending_of_first_line_wins", "; a\n[Other]\r\n", "Data", "M", "1",
                  "; a\n[Other]\r\n[Data]\nM=1\n"},
        WriteCase{"other_bytes_kept", "\x01\0junk\n[Data]\nM=1\n\xff\xfe\n[\n"s, "Data", "M", "0",
                  "\x01\0junk\n[Data]\nM=0\n\xff\xfe\n[\n"s},
        WriteCase{"key_before_any_section_untouched", "M=1\n", "Data", "M", "2",
                  "M=1\n[Data]\nM=2\n"}),
    PrintWriteCase);

// The first write creates the file and the section, and each later one must land behind the key
// written before it, so the order of the calls is the order in the file.
TEST_F(ProfileTest, SixWritesIntoNewFileListKeysInWriteOrder) {
    const std::pair<const char*, const char*> writes[] = {
        {"M", "2"}, {"N", "3"}, {"S", "0.05"}, {"Ys", "8"}, {"Xs", "8.5"}, {"Hs", "6"}};
    for (const auto& [key, value] : writes)
        ASSERT_TRUE(pendara::profile::WritePrivateProfileString("Data", key, value, file));
    EXPECT_EQ(ReadBytes(file), "[Data]\r\nM=2\r\nN=3\r\nS=0.05\r\nYs=8\r\nXs=8.5\r\nHs=6\r\n");
    // Asks for the section in capitals although it was stored as `Data`, so the reader's case rule
    // is covered on a file the writer made.
    for (const auto& [key, value] : writes)
        EXPECT_EQ(Read("DATA", key), value) << key;
}

// Strings the writer must turn down. Unlike the rows of WriteCase these have no expected bytes,
// because the file has to stay as it was.
struct RefusedCase {
    const char* name;
    std::string section;
    std::string key;
    std::string value;
};

std::string PrintRefusedCase(const ::testing::TestParamInfo<RefusedCase>& info) {
    return info.param.name;
}

class ProfileRefused : public ProfileTest, public ::testing::WithParamInterface<RefusedCase> {};

// Names and values that no read could give back would break the file's
// other lines; the write refuses them and leaves the file alone.
TEST_P(ProfileRefused, LeavesFileAlone) {
    const RefusedCase& c = GetParam();
    // The second section is there so that an accepted line break or a misplaced line would show in
    // the byte comparison.
    const std::string before = "[Data]\nM=1\n[Other]\nX=1\n";
    WriteBytes(file, before);
    std::string error;
    EXPECT_FALSE(pendara::profile::WritePrivateProfileString(c.section, c.key, c.value, file, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadBytes(file), before);
}

// Each row would be read back as something else or damage the structure. Key `M=` with value `1`
// would be stored as `M==1` and read as key M with value `=1`; the value `1\n[Other]` would open a
// section in the middle of Data. The key ` ` is empty once its blanks are dropped. For sections
// the writer is stricter than the reader, which does find a section named `Da]ta`.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileRefused,
    ::testing::Values(RefusedCase{"value_with_line_feed", "Data", "M", "1\n[Other]"},
                      RefusedCase{"value_with_carriage_return", "Data", "M", "1\rX=2"},
                      RefusedCase{"key_with_equals", "Data", "M=", "1"},
                      RefusedCase{"key_starting_a_comment", "Data", ";M", "1"},
                      RefusedCase{"key_starting_a_section", "Data", "[M", "1"},
                      RefusedCase{"empty_key", "Data", " ", "1"},
                      RefusedCase{"section_with_close_bracket", "Da]ta", "M", "1"},
                      RefusedCase{"section_with_line_feed", "Data\n", "M", "1"}),
    PrintRefusedCase);

// Covers failures that do not depend on permission bits, so it holds for root too. The messages
// are compared as whole strings, so the caller gets the system's own text for the error and
// nothing around it.
TEST_F(ProfileTest, FailedWritesLeaveOldFileAndNoTemporaryFile) {
    const std::string before = "[Data]\r\nM=1\r\n";

    {
        SCOPED_TRACE("folder in the file's place");
        // An empty folder is used on purpose: the write must not remove it and put a file there.
        fs::create_directory(file);
        std::string error;
        EXPECT_FALSE(pendara::profile::WritePrivateProfileString("Data", "M", "2", file, &error));
        EXPECT_EQ(error, "Is a directory");
        EXPECT_TRUE(fs::is_directory(file));
        // Leftovers skips the name Pendara.ini, so the folder standing in the file's place does
        // not count.
        EXPECT_TRUE(Leftovers().empty());
        // Frees the name for the blocks that follow.
        fs::remove(file);
    }
    {
        SCOPED_TRACE("folder that is a regular file");  // fails for root as well
        WriteBytes(folder / "plain", "x");
        std::string error;
        EXPECT_FALSE(pendara::profile::WritePrivateProfileString("Data", "M", "2", folder / "plain" / "Pendara.ini", &error));
        // The path runs through a regular file, so this is the error for a component that is no
        // directory, not the one for a missing name.
        EXPECT_EQ(error, "Not a directory");
        EXPECT_EQ(ReadBytes(folder / "plain"), "x");
        fs::remove(folder / "plain");
    }
    {
        SCOPED_TRACE("missing folder");
        std::string error;
        EXPECT_FALSE(pendara::profile::WritePrivateProfileString("Data", "M", "2", folder / "none" / "Pendara.ini", &error));
        EXPECT_EQ(error, "No such file or directory");
        // The writer does not create parent folders, so a mistyped path leaves nothing on the
        // disk.
        EXPECT_FALSE(fs::exists(folder / "none"));
    }
}

// Two permissions are involved: the file's own and the folder's. Each block takes away one and
// leaves the other, so that a refusal can have just one cause.
TEST_F(ProfileTest, WriteProtectionIsRespected) {
    if (RunningAsRoot())
        GTEST_SKIP() << "permission bits do not stop root";
    const std::string before = "[Data]\r\nM=1\r\n";
    WriteBytes(file, before);
    {
        SCOPED_TRACE("read-only file in a writable folder");
        // Renaming a new file over this one would succeed, because a rename needs write permission
        // on the folder alone. The refusal therefore depends on the writer testing the old file
        // itself.
        fs::permissions(file, fs::perms::owner_read);
        std::string error;
        EXPECT_FALSE(pendara::profile::WritePrivateProfileString("Data", "M", "2", file, &error));
        EXPECT_EQ(error, "Permission denied");
        EXPECT_EQ(ReadBytes(file), before);
        // Without this the next block would fail because of the file's mode and prove nothing
        // about the folder.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    {
        SCOPED_TRACE("read-only folder");
        // Read and search permission let the file be found and opened, but no new entry, such as a
        // temporary file, can be made beside it. The write must then fail and not fall back on
        // overwriting the old file in place.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        std::string error;
        EXPECT_FALSE(pendara::profile::WritePrivateProfileString("Data", "M", "2", file, &error));
        EXPECT_EQ(error, "Permission denied");
        EXPECT_EQ(ReadBytes(file), before);
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_TRUE(Leftovers().empty());
    }
}

// Uses the hook to stop a write at its most delicate point: the temporary file is finished, and
// the old file has not been replaced yet. First the hook returns false, which the writer reports
// as an ordinary failure; then it throws, and the exception must pass through to the caller with
// the temporary file removed on the way.
TEST_F(ProfileTest, InterruptionBeforeRenameKeepsOldFile) {
    const std::string before = "[Other]\nX=1\n[Data]\nM=1\n";
    WriteBytes(file, before);

    // Stays empty if the hook is not called, in which case the checks inside it would pass
    // unnoticed.
    fs::path seen;
    pendara::profile::SetProfileWriteHookForTesting([&](const fs::path& temp) {
        seen = temp;
        // A rename replaces a file in one step only within one file system, and the same folder
        // makes sure of that.
        EXPECT_EQ(temp.parent_path(), folder) << "the temporary file lies beside the old one";
        EXPECT_EQ(ReadBytes(temp), "[Other]\nX=1\n[Data]\nM=2\n") << "complete before the rename";
        return false;
    });
    std::string error;
    EXPECT_FALSE(pendara::profile::WritePrivateProfileString("Data", "M", "2", file, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(Leftovers().empty());

    pendara::profile::SetProfileWriteHookForTesting([](const fs::path&) -> bool {
        throw std::runtime_error("crash");
    });
    EXPECT_THROW(pendara::profile::WritePrivateProfileString("Data", "M", "3", file), std::runtime_error);
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(Leftovers().empty());

    // An empty function switches the hook off. The write that follows shows that the two broken
    // ones left nothing that blocks later writes.
    pendara::profile::SetProfileWriteHookForTesting({});
    EXPECT_TRUE(pendara::profile::WritePrivateProfileString("Data", "M", "4", file));
    EXPECT_EQ(Read("Data", "M"), "4");
}

// A file that is renamed into place brings its own mode along, so the old file's mode has to be
// carried over to the replacement or it is lost with the first save.
TEST_F(ProfileTest, ReplacedFileKeepsPermissions) {
    WriteBytes(file, "[Data]\nM=1\n");
    // This is 0640, which differs from the usual modes 0600 and 0644 of new files, so a mode that
    // was not carried over would be noticed.
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(file, mode);
    ASSERT_TRUE(pendara::profile::WritePrivateProfileString("Data", "M", "2", file));
    EXPECT_EQ(fs::status(file).permissions(), mode);

    // A new file gets the ordinary mode of new files (0666 less the umask).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const fs::path fresh = folder / "fresh.ini";
    ASSERT_TRUE(pendara::profile::WritePrivateProfileString("Data", "M", "2", fresh));
    // With a umask of 022, for example, this expects 0666 & ~022 = 0644. umask() has no form that
    // just reads, so the two calls above set it to 0 and put it back at once.
    EXPECT_EQ(static_cast<mode_t>(fs::status(fresh).permissions()), 0666 & ~mask);
}

// Renaming over the link would turn it into a regular file and leave the target with the old
// value. The write therefore has to resolve the link first and replace what it points to.
TEST_F(ProfileTest, WriteThroughSymbolicLinkUpdatesTarget) {
    fs::create_directory(folder / "real");
    const fs::path target = folder / "real" / "Pendara.ini";
    WriteBytes(target, "[Data]\nM=1\n");
    fs::create_symlink(target, file);
    ASSERT_TRUE(pendara::profile::WritePrivateProfileString("Data", "M", "2", file));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(ReadBytes(target), "[Data]\nM=2\n");
}


// ------------------------------------------------ several writes, one file

namespace more {

using ::PrintTo;

using pendara::profile::ProfileEntry;

// The array's order matters where the keys are new, because they are added to the file in this
// order.
constexpr ProfileEntry kSix[] = {{"M", "2.5"}, {"N", "3"}, {"S", "0.05"}, {"Ys", "-8"}, {"Xs", "8.5"}, {"Hs", "6"}};

// There is no field for the expected bytes: they come from a second file that takes the same
// values in single writes, so this table rests on the rules proved by WriteCase.
struct ComposeCase {
    const char* name;
    std::string before;  // "<none>": no file
};

std::string PrintComposeCase(const ::testing::TestParamInfo<ComposeCase>& info) { return info.param.name; }

class ProfileCompose : public ProfileTest, public ::testing::WithParamInterface<ComposeCase> {};

// The six values in one replacement give the bytes that six single writes
// give, whatever the file held.
TEST_P(ProfileCompose, SameBytesAsSingleWritesInOneReplacement) {
    // Both files start with the same bytes, or both are absent. One gets six writes and the other
    // gets one write of six entries, and the results must not differ.
    const ComposeCase& c = GetParam();
    const fs::path single = folder / "single.ini";
    if (c.before != "<none>") {
        WriteBytes(file, c.before);
        WriteBytes(single, c.before);
    }
    // These six writes come before the hook is set, so they do not count as replacements.
    for (const ProfileEntry& e : kSix)
        ASSERT_TRUE(pendara::profile::WritePrivateProfileString("Data", e.key, e.value, single));

    int replacements = 0;
    // The comma expression counts the call and then returns true, which lets the write go on.
    pendara::profile::SetProfileWriteHookForTesting([&](const fs::path&) { return ++replacements, true; });
    pendara::profile::ProfileWriteError error;
    ASSERT_TRUE(pendara::profile::WritePrivateProfileStrings("Data", kSix, file, &error)) << error.reason;
    // With one replacement a reader sees either none of the six new values or all of them.
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(ReadBytes(file), ReadBytes(single));
}

// The rows mix files where all keys, some keys or none exist, so replacing and adding happen
// within one call. The UTF-16 row passes its length of 18 bytes, 2 for the mark and 16 for eight
// characters, because the string would otherwise end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileCompose,
    ::testing::Values(ComposeCase{"no_file", "<none>"}, ComposeCase{"empty", ""},
                      ComposeCase{"all_keys_lf", "[Data]\nM=1\nN=1\nS=0.5\nYs=1\nXs=1\nHs=2\n"},
                      ComposeCase{"some_keys_other_sections", "; c\r\n[Other]\r\nM=9\r\n[data]\r\nn = 4\r\n[Z]\r\n"},
                      ComposeCase{"open_last_line", "[Data]\nHs=1"},
                      ComposeCase{"utf8_mark", "\xEF\xBB\xBF[Data]\r\nM=1\r\n"},
                      ComposeCase{"utf16_mark", std::string("\xFF\xFE[\0D\0a\0t\0a\0]\0\r\0\n\0", 18)}),
    PrintComposeCase);

TEST_F(ProfileTest, RefusedEntryStopsTheWholeWrite) {
    const std::string before = "[Data]\nM=1\n";
    WriteBytes(file, before);
    // The good entry comes first on purpose: a writer that checked entries one by one while
    // storing them would already have changed M.
    const ProfileEntry entries[] = {{"M", "2"}, {"N", "3\n[X]"}};
    pendara::profile::ProfileWriteError error;
    EXPECT_FALSE(pendara::profile::WritePrivateProfileStrings("Data", entries, file, &error));
    // Bad arguments have a code of their own, so a caller can tell them from a failure of the file
    // system.
    EXPECT_EQ(error.code, EINVAL);
    EXPECT_EQ(ReadBytes(file), before) << "not even the first value is stored";
}

// ------------------------------------------------ byte-order marks

// UTF-16 bytes of ASCII text with its mark.
std::string Utf16(std::string_view ascii, bool little, std::string_view extraUnits = {}) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
        // An ASCII character is one 16-bit unit whose high byte is 0. `M` becomes 4D 00 in
        // little-endian order and 00 4D in big-endian order.
        out += little ? c : '\0';
        out += little ? '\0' : c;
    }
    // The extra bytes are added as they are, so the caller must give them in the file's byte
    // order. They are how rows get characters beyond ASCII, or broken units.
    return out += extraUnits;
}

// `before` and `after` are raw bytes in the file's own encoding, while `read` is UTF-8 in every
// row, since that is what the reader returns.
struct MarkCase {
    const char* name;
    std::string before;
    std::string read;   // the value of Data/M before the write
    std::string after;  // the bytes after writing M=2.5
};

std::string PrintMarkCase(const ::testing::TestParamInfo<MarkCase>& info) { return info.param.name; }

class ProfileMark : public ProfileTest, public ::testing::WithParamInterface<MarkCase> {};

// The encoding is found anew from the mark at each call, so the write has to keep the mark; the
// last read would fail on a file that lost it.
TEST_P(ProfileMark, ReadAndWrittenInTheFilesEncoding) {
    const MarkCase& c = GetParam();
    WriteBytes(file, c.before);
    EXPECT_EQ(Read("Data", "M"), c.read);
    ASSERT_TRUE(pendara::profile::WritePrivateProfileString("Data", "M", "2.5", file));
    EXPECT_EQ(ReadBytes(file), c.after);
    EXPECT_EQ(Read("Data", "M"), "2.5");
}

// If the UTF-8 mark were taken for text, the line `[Data]` would not be recognised and the write
// would add a second section. In the Japanese row the units 2D 8A and 9A 5B are U+8A2D and U+5B9A,
// which the reader gives as E8 A8 AD and E5 AE 9A. The explicit lengths keep the NUL bytes in
// these strings.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileMark,
    ::testing::Values(
        MarkCase{"utf8_mark_skipped_and_kept", "\xEF\xBB\xBF[Data]\r\nM=1\r\n", "1",
                 "\xEF\xBB\xBF[Data]\r\nM=2.5\r\n"},
        MarkCase{"utf8_mark_no_second_section", "\xEF\xBB\xBF[Data]\r\nN=1\r\n", "<default>",
                 "\xEF\xBB\xBF[Data]\r\nN=1\r\nM=2.5\r\n"},
        MarkCase{"utf16_little_endian", Utf16("[Data]\r\nM=1\r\n", true), "1", Utf16("[Data]\r\nM=2.5\r\n", true)},
        MarkCase{"utf16_big_endian", Utf16("[Data]\r\nM=1\r\n", false), "1", Utf16("[Data]\r\nM=2.5\r\n", false)},
        MarkCase{"utf16_new_section", Utf16("[Other]\r\nX=1\r\n", true), "<default>",
                 Utf16("[Other]\r\nX=1\r\n[Data]\r\nM=2.5\r\n", true)},
        // An unpaired surrogate and an odd last byte stay as they were.
        MarkCase{"utf16_odd_bytes_kept", Utf16("[Data]\r\nM=1\r\n;", true, std::string("\x00\xD8\x41", 3)), "1",
                 Utf16("[Data]\r\nM=2.5\r\n;", true, std::string("\x00\xD8\x41", 3))},
        MarkCase{"utf16_japanese_value", Utf16("[Data]\r\nM=", true, std::string("\x2D\x8A\x9A\x5B\r\0\n\0", 8)),
                 "\xE8\xA8\xAD\xE5\xAE\x9A", Utf16("[Data]\r\nM=2.5\r\n", true)}),
    PrintMarkCase);

// The byte FF occurs in no valid UTF-8 text, so it has no UTF-16 form. The write must refuse it
// rather than store a replacement character.
TEST_F(ProfileTest, Utf16FileTakesOnlyUtf8Text) {
    const std::string before = Utf16("[Data]\r\nM=1\r\n", true);
    WriteBytes(file, before);
    std::string error;
    EXPECT_FALSE(pendara::profile::WritePrivateProfileString("Data", "M", "\xff", file, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadBytes(file), before);
}

// ------------------------------------------------ special files

// Runs `f` with a time limit: a call that blocks ends the test program with
// SIGALRM instead of hanging it.
template <class F>
void Bounded(F f) {
    ::alarm(10);
    // A fatal assertion inside `f` returns from `f` alone, so the alarm is still cancelled
    // afterwards and cannot strike a later test.
    f();
    ::alarm(0);
}

// `make` is a function because these are not bytes to be stored but things to be created: FIFOs,
// links, a folder, a file of a given size. It gets the folder as well for rows that need a second
// name.
struct SpecialCase {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& folder)> make;
    const char* reason;  // part of the reason given
};

std::string PrintSpecialCase(const ::testing::TestParamInfo<SpecialCase>& info) { return info.param.name; }

class ProfileSpecial : public ProfileTest, public ::testing::WithParamInterface<SpecialCase> {};

// Opening a FIFO without a partner can block, and reading an endless device would not finish, so
// reader and writer both have to recognise such files before they read. The reader falls back to
// the default, and ProfileReadProblem tells the reason that the default hides.
TEST_P(ProfileSpecial, NeitherReadNorWrittenAndNoWait) {
    const SpecialCase& c = GetParam();
    c.make(file, folder);
    Bounded([&] {
        EXPECT_EQ(Read("Data", "M"), "<default>");
        const auto problem = pendara::profile::ProfileReadProblem(file);
        // Stops this function before the empty optional is dereferenced on the next line.
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
        pendara::profile::ProfileWriteError error;
        const ProfileEntry entry{"M", "2"};
        EXPECT_FALSE(pendara::profile::WritePrivateProfileStrings("Data", std::span(&entry, 1), file, &error));
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
    });
    // Not Leftovers, because the row with the link to a FIFO keeps the FIFO itself in the folder
    // under another name.
    EXPECT_TRUE(Temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileSpecial,
    ::testing::Values(
        SpecialCase{"fifo", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
                    "FIFO"},
        SpecialCase{"link_to_fifo",
                    [](const fs::path& f, const fs::path& d) {
                        ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
                        // The target is relative, so the system looks for it in the folder of the
                        // link, not in the test's working folder.
                        fs::create_symlink("fifo", f);
                    },
                    "FIFO"},
        SpecialCase{"link_to_dev_zero", [](const fs::path& f, const fs::path&) { fs::create_symlink("/dev/zero", f); },
                    "character device"},
        SpecialCase{"link_to_dev_urandom",
                    [](const fs::path& f, const fs::path&) { fs::create_symlink("/dev/urandom", f); },
                    "character device"},
        SpecialCase{"folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }, "Is a directory"},
        SpecialCase{"too_large",
                    [](const fs::path& f, const fs::path&) {
                        WriteBytes(f, "[Data]\nM=1\n");
                        // Growing the file by resizing fills it with zero bytes without writing
                        // them out. One byte over the limit gives 8388609, so the limit is 8388608
                        // bytes, or 8 MiB, and the row's reason would need a new number if the
                        // constant changed.
                        fs::resize_file(f, pendara::profile::kMaxSettingsFileSize + 1);
                    },
                    "8388609 bytes"}),
    PrintSpecialCase);

TEST_F(ProfileTest, LargestFileReadAndWritten) {
    std::string contents = "[Data]\nM=1\n;";
    // Fills the comment line so that the file has exactly the largest size allowed: 12 bytes are
    // there already and the final line feed takes one, which leaves 8388608 - 13 = 8388595 times
    // `x`.
    contents += std::string(pendara::profile::kMaxSettingsFileSize - contents.size() - 1, 'x') + "\n";
    WriteBytes(file, contents);
    EXPECT_EQ(Read("Data", "M"), "1");
    // Replacing `1` by `2` keeps the length, so the file stays at the limit and is accepted.
    EXPECT_TRUE(pendara::profile::WritePrivateProfileString("Data", "M", "2", file));
    EXPECT_EQ(Read("Data", "M"), "2");

    // A write that would take the file beyond what a read takes is refused.
    std::string error;
    // The new line `N=3` with its line feed adds 4 bytes, and 8388608 + 4 = 8388612 is the size
    // named in the message. Without this refusal the program could write a file that it would then
    // decline to read.
    EXPECT_FALSE(pendara::profile::WritePrivateProfileString("Data", "N", "3", file, &error));
    EXPECT_NE(error.find("8388612 bytes"), std::string::npos) << error;
    EXPECT_EQ(Read("Data", "M"), "2");
}

// ------------------------------------------------ links, owner, mode

TEST_F(ProfileTest, DanglingLinksAreWrittenThroughAndStayLinks) {
    // `links` may hold several links, created in the order given; `target` is the place where the
    // data must end up once all of them are followed.
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link name, where it points
        std::string target;                                      // relative to the folder
    };
    // None of the targets exists at first. The first write must create the file where the link
    // points, and the second must replace it there, which can be two different paths through the
    // writer.
    const Row rows[] = {
        {"relative_same_folder", {{"Pendara.ini", "real.ini"}}, "real.ini"},
        {"into_a_subfolder", {{"Pendara.ini", "sub/real.ini"}}, "sub/real.ini"},
        {"chain_of_two", {{"Pendara.ini", "hop"}, {"hop", "sub/../real.ini"}}, "real.ini"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows share one folder, and creating a link fails if its name is already taken.
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
        // The chain row needs this folder as well: `sub/../real.ini` cannot be resolved while
        // `sub` does not exist.
        fs::create_directory(folder / "sub");
        for (const auto& [name, to] : r.links) fs::create_symlink(to, folder / name);
        ASSERT_TRUE(pendara::profile::WritePrivateProfileString("Data", "M", "2", file));
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(ReadBytes(folder / r.target), "[Data]\r\nM=2\r\n");
        ASSERT_TRUE(pendara::profile::WritePrivateProfileString("Data", "N", "3", file));
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(ReadBytes(folder / r.target), "[Data]\r\nM=2\r\nN=3\r\n");
    }
}

TEST_F(ProfileTest, LinkLoopIsRefused) {
    fs::create_symlink("b", folder / "a");
    fs::create_symlink("a", folder / "b");
    // The settings file leads into the loop without being part of it, so comparing each step with
    // the starting name would not be enough to end the search.
    fs::create_symlink("a", file);
    std::string error;
    EXPECT_FALSE(pendara::profile::WritePrivateProfileString("Data", "M", "2", file, &error));
    EXPECT_EQ(error, std::strerror(ELOOP));
}

// Replacing the file by a rename would give one name a new file and leave the other with the old
// one. Both names must still mean the same file here, so the new bytes have to go into the
// existing file.
TEST_F(ProfileTest, HardLinksKeepSharingTheFile) {
    WriteBytes(file, "[Data]\r\nM=1\r\n");
    const fs::path other = folder / "other-name.ini";
    fs::create_hard_link(file, other);
    ASSERT_TRUE(pendara::profile::WritePrivateProfileString("Data", "M", "22", file));
    const ProfileEntry longer[] = {{"N", "3"}, {"Ys", "4"}};
    // Writes through the other name, so that neither name is treated as the main one.
    ASSERT_TRUE(pendara::profile::WritePrivateProfileStrings("Data", longer, other));
    EXPECT_EQ(fs::hard_link_count(file), 2u);
    EXPECT_TRUE(fs::equivalent(file, other));
    EXPECT_EQ(ReadBytes(file), "[Data]\r\nM=22\r\nN=3\r\nYs=4\r\n");
    // Emptying the value makes the file one byte shorter. When a file is overwritten in place it
    // has to be cut to the new length, or its last old byte would remain at the end.
    ASSERT_TRUE(pendara::profile::WritePrivateProfileString("Data", "Ys", "", other));
    EXPECT_EQ(ReadBytes(file), "[Data]\r\nM=22\r\nN=3\r\nYs=\r\n") << "a shorter file loses its old end";
}

// Root presses OK on a file of another user: the file stays that user's,
// with its mode, and its owner can still read it.
TEST_F(ProfileTest, ReplacedFileKeepsOwnerGroupAndMode) {
    struct Row {
        mode_t mode;
        bool otherOwner;
    };
    const bool root = RunningAsRoot();
    // The two rows with another owner need root; the other two run for any user. The modes differ
    // so that a fixed mode in the writer could not satisfy them all.
    for (const Row& r : {Row{0600, true}, Row{0644, true}, Row{0640, false}, Row{0604, false}}) {
        if (r.otherOwner && !root) continue;  // only root can give a file away (CI runs as root)
        SCOPED_TRACE(r.mode);
        WriteBytes(file, "[Data]\nM=1\n");
        // Without another owner this names the ids the process already has, a change that an
        // ordinary user is allowed to make.
        const uid_t uid = r.otherOwner ? 65534 : ::geteuid();
        const gid_t gid = r.otherOwner ? 65534 : ::getegid();
        ASSERT_EQ(::chown(file.c_str(), uid, gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), r.mode), 0);
        ASSERT_TRUE(pendara::profile::WritePrivateProfileString("Data", "M", "2", file));
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, uid);
        EXPECT_EQ(st.st_gid, gid);
        // The mask removes the file-type bits that st_mode also holds and keeps the permission and
        // set-id bits.
        EXPECT_EQ(st.st_mode & 07777, r.mode);
        EXPECT_EQ(ReadBytes(file), "[Data]\nM=2\n");
    }
}

// ------------------------------------------------ temporary files

TEST_F(ProfileTest, WriteRemovesStaleTemporaryFilesOfItsOwnOnly) {
    WriteBytes(file, "[Data]\nM=1\n");
    // A child that ends at once and is waited for supplies a process id that belonged to a real
    // process and is free again. Without the wait it would remain as a zombie, and its id would
    // still count as in use.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    // The number after `.tmp-` is the id of the process that made the file. The writer removes
    // such a file when the name in front is its own settings file's and that process no longer
    // exists.
    const std::string dead = ".Pendara.ini.tmp-" + std::to_string(gone) + "-1-42";
    // The parent of the test program is still running, so this file may belong to a write in
    // progress and has to stay.
    const std::string alive = ".Pendara.ini.tmp-" + std::to_string(::getppid()) + "-1-42";
    const std::string otherFile = ".Other.ini.tmp-" + std::to_string(gone) + "-1-42";
    const std::string notOurs = ".Pendara.ini.tmp-notapid";
    for (const std::string& name : {dead, alive, otherFile, notOurs}) {
        WriteBytes(folder / name, "old");
        // All four files get the same age of an hour, so just the names can decide which of them
        // goes.
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    ASSERT_TRUE(pendara::profile::WritePrivateProfileString("Data", "M", "2", file));
    std::vector<std::string> left = Leftovers();
    // The order in which a folder lists its entries is not defined, so both lists are sorted
    // before they are compared.
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{alive, otherFile, notOurs};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// A terminating signal while the temporary file exists: the program ends by
// that signal, the temporary file is gone, the old file is whole.
TEST_F(ProfileTest, TerminatingSignalDuringTheWriteRemovesTheTemporaryFile) {
    const std::string before = "[Data]\nM=1\n";
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        WriteBytes(file, before);
        // The write runs in a child because the signal is meant to end the process, and the parent
        // has to survive to inspect the folder.
        const pid_t child = ::fork();
        if (child == 0) {
            // The hook runs while the temporary file exists and the old file is still in place, so
            // the signal arrives at that point in every run instead of by chance.
            pendara::profile::SetProfileWriteHookForTesting([signal](const fs::path&) {
                ::raise(signal);
                return true;
            });
            pendara::profile::WritePrivateProfileString("Data", "M", "2", file);
            ::_exit(0);  // not reached while the signal ends the program
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Checks for death by the signal itself. A handler that cleaned up and then called exit
        // would give an ordinary exit status, and a shell or parent process could not tell what
        // had happened.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(ReadBytes(file), before);
        EXPECT_TRUE(Leftovers().empty());
    }
    // Outside a write the signals keep their default action.
    struct sigaction action {};
    // With a null new action the call changes nothing and just reports the current one.
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
}

// The same when the signal is handled on another of the program's threads
// (a signal sent to the process goes to any thread that does not block it).
TEST_F(ProfileTest, SignalHandledOnAnotherThreadStillRemovesTheTemporaryFile) {
    const std::string before = "[Data]\nM=1\n";
    WriteBytes(file, before);
    const pid_t child = ::fork();
    if (child == 0) {
        // Started before SIGTERM is blocked, because a new thread inherits the signal mask of the
        // thread that creates it. It does nothing but wait for signals.
        std::thread other([] {
            for (;;) ::pause();
        });
        // The thread does not end by itself, so it cannot be joined, and destroying a std::thread
        // that is neither joined nor detached would terminate the program.
        other.detach();
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &term, nullptr);  // only the other thread takes it
        // The signal goes to the whole process; raise() would send it to this thread, where it is
        // blocked. The sleep holds the write at this point while the other thread handles the
        // signal. Should nothing happen, the hook returns, the child exits with 0 and the test
        // fails instead of hanging.
        pendara::profile::SetProfileWriteHookForTesting([](const fs::path&) {
            ::kill(::getpid(), SIGTERM);
            ::sleep(10);  // the signal ends the program long before
            return true;
        });
        pendara::profile::WritePrivateProfileString("Data", "M", "2", file);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(Leftovers().empty());
}

// Writers in several processes, released together, each store their own key
// `rounds` times; none loses another's.
void WriteAtOnce(const fs::path& file, int writers, int rounds) {
    // The pipe is a starting gate and carries no data. A read from it ends when all copies of the
    // write end are closed, so each child first closes the copy it inherited, and the parent's
    // close then releases all of them together.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(gate[1]);
            char c;
            (void)!::read(gate[0], &c, 1);  // returns once the parent closes the gate
            bool ok = true;
            // Counts upwards, so a key that ends with a value below `rounds` has lost its last
            // write to another process.
            for (int round = 1; round <= rounds; ++round) {
                std::string error;
                if (!pendara::profile::WritePrivateProfileString("Data", "K" + std::to_string(w), std::to_string(round), file,
                                                        &error)) {
                    // The child goes on after a failure and reports it through its exit status,
                    // since a failed assertion in a forked copy would not reach the parent's test
                    // result.
                    std::fprintf(stderr, "writer %d, round %d: %s\n", w, round, error.c_str());
                    ok = false;
                }
            }
            ::_exit(ok ? 0 : 1);
        }
        // A fatal assertion leaves just this function, not the test that called it.
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothing) {
    constexpr int kWriters = 6;
    // The first row makes many writes into one file, 6 writers times 25 rounds, or 150 in a single
    // run. The second repeats the moment of creation 15 times, with one write per process, because
    // that race exists only while there is no file.
    struct Row {
        const char* name;
        bool fileExists;
        int rounds, repeats;
    };
    // The first writes into a missing file race for its creation.
    for (const Row& r : {Row{"file_there", true, 25, 1}, Row{"no_file_yet", false, 1, 15}}) {
        SCOPED_TRACE(r.name);
        for (int repeat = 0; repeat < r.repeats; ++repeat) {
            // Clears the result of the repeat before. Removing a file that does not exist is no
            // error, so the first pass needs no special case.
            fs::remove(file);
            if (r.fileExists) WriteBytes(file, "[Data]\r\n");
            WriteAtOnce(file, kWriters, r.rounds);
            for (int w = 0; w < kWriters; ++w)
                EXPECT_EQ(Read("Data", "K" + std::to_string(w)), std::to_string(r.rounds)) << w;
            const std::string after = ReadBytes(file);
            // The keys and values contain no bracket, so the count of `[` is the number of
            // sections. Two writers that both found no section and both added one would give 2.
            EXPECT_EQ(std::count(after.begin(), after.end(), '['), 1) << "one section: " << after;
            EXPECT_TRUE(Leftovers().empty());
        }
    }
}

}  // namespace more

}  // namespace
