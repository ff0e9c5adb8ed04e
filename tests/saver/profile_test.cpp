// The profile-file reader and writer, on files in a private temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "file_bytes.h"
#include "saver/profile.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using pendara::testing::ReadBytes;
using pendara::testing::WriteBytes;

// File access checks use the effective user ID, and root passes them whatever the permission bits
// say, so tests that expect a refusal from those bits must ask this first.
bool RunningAsRoot() { return ::geteuid() == 0; }

// Gives each test its own new folder, so tests can run in any order or side by side without
// meeting each other's files. What they do share within one process is the write hook, which
// TearDown has to clear.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs the six trailing X characters and overwrites them in place, so the string
        // must be writable and holds the real folder name only after the call.
        std::string pattern = (fs::temp_directory_path() / "pendara-profile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = folder / "Pendara.ini";
    }
    void TearDown() override {
        // The hook outlives the fixture, and one test installs a lambda that refers to its own
        // locals. Clearing it here also covers a test that ended early, so no later write calls
        // into a dead stack frame.
        pendara::SetProfileWriteHookForTesting({});
        std::error_code ec;
        // A test that stopped while the folder was read-only would otherwise leave entries that
        // cannot be deleted. Both calls take an error code, so a failing cleanup does not throw
        // out of TearDown.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder, ec);
    }

    // Names in the folder other than the settings file: temporary files
    // that a write left behind.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        // Looks at direct children only and counts whatever a test itself put there, such as
        // "plain" or "real". A test must remove such entries before it expects an empty list.
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename() != "Pendara.ini")
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // The marker "<default>" occurs in no test file's contents, so a missing key can be told from
    // one whose value is empty. Size 255 lets at most 254 characters through.
    std::string Read(std::string_view section, std::string_view key) const {
        return pendara::GetPrivateProfileString(section, key, "<default>", 255, file);
    }

    fs::path folder;
    // SetUp only builds this path and creates nothing there, so each test decides whether the file
    // exists, is a folder or is a symbolic link.
    fs::path file;
};

// The contents are a std::string so that a case can hold zero bytes; a plain C string would end at
// the first one. The name becomes part of the test's name, so it must be unique and use only
// letters, digits and underscores.
struct ReadCase {
    const char* name;
    std::string contents;
    const char* section;
    const char* key;
    const char* expected;
};

std::string PrintReadCase(const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; }

class ProfileRead : public ProfileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileRead, FindsTheValue) {
    const ReadCase& c = GetParam();
    WriteBytes(file, c.contents);
    EXPECT_EQ(Read(c.section, c.key), c.expected);
}

// The table fixes the matching rules. Names compare without regard to case, and blanks around
// names and values are dropped. Blanks go before quotes do, so "2.5 " in quotes keeps its inner
// trailing blank. The first equals sign splits the line, so M=a = b gives "a = b". Only the first
// section of a name counts: with [Data] M=1 followed by [DATA] N=3, asking for N gives the
// default. The s suffix on the case with a zero byte keeps the bytes after it.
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

TEST_F(ProfileTest, MissingOrUnreadableFileGivesTheDefault) {
    EXPECT_EQ(Read("Data", "M"), "<default>") << "no file";

    // On POSIX systems a folder can be opened for reading and fails only when read, so this
    // reaches a different failure from the missing file above.
    fs::create_directory(file);
    EXPECT_EQ(Read("Data", "M"), "<default>") << "a folder in the file's place";
    fs::remove(file);

    // Here the path lookup itself fails, because "plain" is not a folder.
    WriteBytes(folder / "plain", "x");
    EXPECT_EQ(pendara::GetPrivateProfileString("Data", "M", "d", 255, folder / "plain" / "Pendara.ini"), "d")
        << "a path through a regular file";

    if (!RunningAsRoot()) {
        WriteBytes(file, "[Data]\nM=1\n");
        // The mode need not be restored: deleting a file takes write permission on its folder, not
        // on the file.
        fs::permissions(file, fs::perms::none);
        EXPECT_EQ(Read("Data", "M"), "<default>") << "no read permission";
    }
}

// The size counts a terminating zero as the Windows function of this name does, so size n yields
// at most n - 1 characters.
TEST_F(ProfileTest, ValueAndDefaultAreCutToBufferSizeLessOne) {
    const std::string longValue(300, 'v');
    WriteBytes(file, "[Data]\r\nYs=" + longValue + "\r\n");
    EXPECT_EQ(pendara::GetPrivateProfileString("Data", "Ys", "", 255, file), std::string(254, 'v'));
    // 301 is the smallest size that returns all 300 characters.
    EXPECT_EQ(pendara::GetPrivateProfileString("Data", "Ys", "", 301, file), longValue);
    EXPECT_EQ(pendara::GetPrivateProfileString("Data", "Ys", "", 1, file), "");
    // Size 0 has to be handled apart from the rest, since 0 - 1 in an unsigned type would wrap to
    // a huge limit and return the whole value.
    EXPECT_EQ(pendara::GetPrivateProfileString("Data", "Ys", "", 0, file), "");
    // M is not in the file, so this cuts the default: size 4 leaves three characters of "abcdef".
    EXPECT_EQ(pendara::GetPrivateProfileString("Data", "M", "abcdef", 4, file), "abc");
}

TEST_F(ProfileTest, HugeLineWithoutLineEnding) {
    // The last line is an opening bracket and 1,048,576 more bytes, with neither a closing bracket
    // nor a line ending. It is therefore no section, and the lookup of N must get past it and
    // still end in [Data].
    std::string contents = "[Data]\nM=1\n[" + std::string(1 << 20, 'x');
    WriteBytes(file, contents);
    EXPECT_EQ(Read("Data", "M"), "1");
    EXPECT_EQ(Read("Data", "N"), "<default>");
}

// The expected contents are compared byte for byte, line endings included. The value is also read
// back, so a case needs one the reader returns unchanged: no enclosing quotes, no outer blanks and
// at most 254 characters.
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

TEST_P(ProfileWrite, ChangesOnlyItsLine) {
    const WriteCase& c = GetParam();
    if (c.before != "<none>")
        WriteBytes(file, c.before);
    std::string error;
    // Stops the test on failure, since the checks below mean nothing without a finished write.
    ASSERT_TRUE(pendara::WritePrivateProfileString(c.section, c.key, c.value, file, &error)) << error;
    EXPECT_EQ(ReadBytes(file), c.after);
    EXPECT_EQ(Read(c.section, c.key), c.value);
    EXPECT_TRUE(Leftovers().empty());
}

// A replacement keeps everything up to the value and drops blanks after it: "  m = 1 " set to 3
// becomes "  m = 3". A new key goes after the section's last key, or after its header if it has
// none, so blank lines and comments before the next section stay with that section. Added lines
// follow the first line's ending, and a new or empty file gets CRLF. In the lone CR case, ending
// N=2 with a bare CR would fuse with the LF that follows and swallow the empty line, so CRLF is
// expected.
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

// Each write goes through the whole file again and adds its key after the last one, so file order
// equals call order. The first write creates the file, and the later ones pick up its CRLF
// endings.
TEST_F(ProfileTest, SixWritesIntoNewFileListKeysInWriteOrder) {
    const std::pair<const char*, const char*> writes[] = {
        {"M", "2"}, {"N", "3"}, {"S", "0.05"}, {"Ys", "8"}, {"Xs", "8.5"}, {"Hs", "6"}};
    for (const auto& [key, value] : writes)
        ASSERT_TRUE(pendara::WritePrivateProfileString("Data", key, value, file));
    EXPECT_EQ(ReadBytes(file), "[Data]\r\nM=2\r\nN=3\r\nS=0.05\r\nYs=8\r\nXs=8.5\r\nHs=6\r\n");
    for (const auto& [key, value] : writes)
        EXPECT_EQ(Read("DATA", key), value) << key;
}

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
    // The second section is there so that damage outside [Data] would show as well.
    const std::string before = "[Data]\nM=1\n[Other]\nX=1\n";
    WriteBytes(file, before);
    std::string error;
    EXPECT_FALSE(pendara::WritePrivateProfileString(c.section, c.key, c.value, file, &error));
    // Only the presence of a message is checked, so its wording can change freely.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadBytes(file), before);
}

// Each case would change how the file is parsed. Key "M=" with value 1 would give the line M==1,
// which reads back as key M with value "=1"; a line feed in the value would start a line of its
// own, here a section header. A key of one blank is empty once trimmed. The write rule for
// sections is stricter than the read rule: "Da]ta" is refused here although the reader finds it in
// a file.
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

TEST_F(ProfileTest, FailedWritesLeaveOldFileAndNoTemporaryFile) {
    const std::string before = "[Data]\r\nM=1\r\n";

    {
        SCOPED_TRACE("folder in the file's place");
        fs::create_directory(file);
        std::string error;
        EXPECT_FALSE(pendara::WritePrivateProfileString("Data", "M", "2", file, &error));
        // The exact texts in this test are the C library's messages for the system error, so the
        // writer must report the first cause and not an error from its own cleanup.
        EXPECT_EQ(error, "Is a directory");
        EXPECT_TRUE(fs::is_directory(file));
        EXPECT_TRUE(Leftovers().empty());
        // The folder has to go before the next block, which uses the same parent folder.
        fs::remove(file);
    }
    {
        SCOPED_TRACE("folder that is a regular file");  // fails for root as well
        WriteBytes(folder / "plain", "x");
        std::string error;
        EXPECT_FALSE(pendara::WritePrivateProfileString("Data", "M", "2", folder / "plain" / "Pendara.ini", &error));
        EXPECT_EQ(error, "Not a directory");
        EXPECT_EQ(ReadBytes(folder / "plain"), "x");
        fs::remove(folder / "plain");
    }
    {
        SCOPED_TRACE("missing folder");
        std::string error;
        EXPECT_FALSE(pendara::WritePrivateProfileString("Data", "M", "2", folder / "none" / "Pendara.ini", &error));
        EXPECT_EQ(error, "No such file or directory");
        // The writer does not create missing parent folders.
        EXPECT_FALSE(fs::exists(folder / "none"));
    }
}

TEST_F(ProfileTest, WriteProtectionIsRespected) {
    if (RunningAsRoot())
        GTEST_SKIP() << "permission bits do not stop root";
    const std::string before = "[Data]\r\nM=1\r\n";
    WriteBytes(file, before);
    {
        SCOPED_TRACE("read-only file in a writable folder");
        // Renaming over a file needs write permission on the folder only, so a temporary file and
        // a rename would replace a read-only file without complaint. The refusal has to come from
        // a check of the file's own permission.
        fs::permissions(file, fs::perms::owner_read);
        std::string error;
        EXPECT_FALSE(pendara::WritePrivateProfileString("Data", "M", "2", file, &error));
        EXPECT_EQ(error, "Permission denied");
        EXPECT_EQ(ReadBytes(file), before);
        // Makes the file writable again, so that the next block can fail only because of the
        // folder.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    {
        SCOPED_TRACE("read-only folder");
        // Read and execute still allow listing and lookup, so the old contents can be checked, but
        // no new entry can be made. An overwrite in place would succeed here; the expected refusal
        // rules that out as a fallback.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        std::string error;
        EXPECT_FALSE(pendara::WritePrivateProfileString("Data", "M", "2", file, &error));
        EXPECT_EQ(error, "Permission denied");
        EXPECT_EQ(ReadBytes(file), before);
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_TRUE(Leftovers().empty());
    }
}

// Uses the hook, which runs once the temporary file is complete and before it takes the old one's
// place, to stop a write at its last step.
TEST_F(ProfileTest, InterruptionBeforeRenameKeepsOldFile) {
    const std::string before = "[Other]\nX=1\n[Data]\nM=1\n";
    WriteBytes(file, before);

    // Set only inside the hook. Without the later check that it is filled, a hook that was never
    // called would skip the expectations in the lambda unnoticed.
    fs::path seen;
    pendara::SetProfileWriteHookForTesting([&](const fs::path& temp) {
        seen = temp;
        EXPECT_EQ(temp.parent_path(), folder) << "the temporary file lies beside the old one";
        EXPECT_EQ(ReadBytes(temp), "[Other]\nX=1\n[Data]\nM=2\n") << "complete before the rename";
        // Returning false makes the writer give up: it reports an error and removes the temporary
        // file.
        return false;
    });
    std::string error;
    EXPECT_FALSE(pendara::WritePrivateProfileString("Data", "M", "2", file, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(Leftovers().empty());

    // The return type is spelled out because a lambda that only throws would be deduced as void
    // and would not fit a hook that returns bool.
    pendara::SetProfileWriteHookForTesting([](const fs::path&) -> bool {
        throw std::runtime_error("crash");
    });
    // The exception must reach the caller and the temporary file must still be gone, so the
    // writer's cleanup has to work during stack unwinding and not only on ordinary returns.
    EXPECT_THROW(pendara::WritePrivateProfileString("Data", "M", "3", file), std::runtime_error);
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(Leftovers().empty());

    // An empty function turns the hook off. The write that follows shows that the two broken
    // attempts left nothing that blocks a later one.
    pendara::SetProfileWriteHookForTesting({});
    EXPECT_TRUE(pendara::WritePrivateProfileString("Data", "M", "4", file));
    EXPECT_EQ(Read("Data", "M"), "4");
}

TEST_F(ProfileTest, ReplacedFileKeepsPermissions) {
    WriteBytes(file, "[Data]\nM=1\n");
    // The rename puts a different file in place, so the old mode survives only if the writer
    // copies it. Mode 0640 differs from both 0600 and 0644, so a private or a common default mode
    // would not pass by chance.
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(file, mode);
    ASSERT_TRUE(pendara::WritePrivateProfileString("Data", "M", "2", file));
    EXPECT_EQ(fs::status(file).permissions(), mode);

    // A new file gets the ordinary mode of new files (0666 less the umask).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The umask can be read only by setting it, hence the two calls above. The old mask must be
    // back before this file is written, or the file would get 0666.
    const fs::path fresh = folder / "fresh.ini";
    ASSERT_TRUE(pendara::WritePrivateProfileString("Data", "M", "2", fresh));
    // With a umask of 022 this expects 0666 & ~022 = 0644.
    EXPECT_EQ(static_cast<mode_t>(fs::status(fresh).permissions()), 0666 & ~mask);
}

// A rename onto the link's own path would replace the link with a regular file and leave the
// target at M=1. The writer therefore has to resolve the link first and replace the file it points
// to, here in another folder.
TEST_F(ProfileTest, WriteThroughSymbolicLinkUpdatesTarget) {
    fs::create_directory(folder / "real");
    const fs::path target = folder / "real" / "Pendara.ini";
    WriteBytes(target, "[Data]\nM=1\n");
    fs::create_symlink(target, file);
    ASSERT_TRUE(pendara::WritePrivateProfileString("Data", "M", "2", file));
    // is_symlink looks at the entry itself and does not follow it, so this fails if the link was
    // replaced.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(ReadBytes(target), "[Data]\nM=2\n");
}

}  // namespace
