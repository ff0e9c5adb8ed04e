// The saver's settings: the whole-text conversion, the period factor, the
// executable's folder and the reads and writes of Pendara.ini.
#include <gtest/gtest.h>

#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "curve/model/number_error.h"
#include "file_bytes.h"
#include "saver/period_factor.h"
#include "saver/saver_settings.h"
#include "saver/whole_text.h"

namespace fs = std::filesystem;
using pendara::model::NumberError;
using pendara::model::NumberErrorKind;

namespace {

using pendara::testing::ReadBytes;
using pendara::testing::WriteBytes;

// Makes a fresh, uniquely named folder for one test. The caller owns it and has to remove it; a
// failure throws, so no test goes on with a path that was not made.
fs::path MakeTemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "pendara-settings-XXXXXX").string();
    // mkdtemp overwrites the six X in place with the name it chose, which is why the pattern is a
    // writable string and is itself the result.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// ---------------------------------------------------------------- whole text

enum class Target { Single, Double, Integer };

// One text, the conversion to put it through, and either the value or the kind of error it must
// give.
struct WholeTextCase {
    const char* name;
    const char* text;
    Target target;
    // Held as a double for all three targets and narrowed to the target's type before comparing.
    // Rows that expect an error put 0 here, which is not looked at.
    double expected;  // for an accepted text
    // Empty means that the text must convert without an error.
    std::optional<NumberErrorKind> error;
};

constexpr auto kMismatch = NumberErrorKind::TypeMismatch;
constexpr auto kOverflow = NumberErrorKind::Overflow;

// The name becomes part of the test's name, so it has to be unique in its table and made of
// letters, digits and underscores.
std::string PrintWholeTextCase(const ::testing::TestParamInfo<WholeTextCase>& info) {
    return info.param.name;
}

class WholeText : public ::testing::TestWithParam<WholeTextCase> {};

// One lambda does the conversion for both kinds of row: called bare when a value is expected, so
// that a stray exception fails the test, and inside a try when an error is expected.
TEST_P(WholeText, Converts) {
    const WholeTextCase& c = GetParam();
    const auto convert = [&] {
        switch (c.target) {
        case Target::Single: {
            const float v = pendara::saver::WholeTextToSingle(c.text);
            // Compares floats exactly. The expected 0.05 is a double and is rounded to the nearest
            // float first, as the converted text has to be.
            EXPECT_EQ(v, static_cast<float>(c.expected));
            break;
        }
        case Target::Double:
            EXPECT_EQ(pendara::saver::WholeTextToDouble(c.text), c.expected);
            break;
        case Target::Integer:
            EXPECT_EQ(pendara::saver::WholeTextToInteger(c.text), static_cast<std::int16_t>(c.expected));
            break;
        }
    };
    if (!c.error) {
        convert();
        return;
    }
    try {
        convert();
        // Reached when the conversion returned although the row expects an error; the value check
        // inside the lambda says nothing about that.
        ADD_FAILURE() << "no error for \"" << c.text << "\"";
    } catch (const NumberError& e) {
        // Both kinds arrive as the same exception type, so the kind tells a malformed text from a
        // number out of range. An exception of another type is not caught and fails the test.
        EXPECT_EQ(e.kind(), *c.error) << e.what();
    }
}

// For integers the rounding comes before the range check: 32767.5 goes to the even 32768 and
// overflows, while -32768.5 goes to the even -32768 and fits. Too large a number is an error, but
// 1e-50, too small for a float, quietly becomes 0. Spaces and tabs around a number are accepted, a
// line break after it is not.
INSTANTIATE_TEST_SUITE_P(
    Table, WholeText,
    ::testing::Values(
        // 16-bit: halves to the even neighbour, range -32768 to 32767.
        WholeTextCase{"int_8_5_to_8", "8.5", Target::Integer, 8, {}},
        WholeTextCase{"int_9_5_to_10", "9.5", Target::Integer, 10, {}},
        WholeTextCase{"int_minus_2_5_to_minus_2", "-2.5", Target::Integer, -2, {}},
        WholeTextCase{"int_minus_3_5_to_minus_4", "-3.5", Target::Integer, -4, {}},
        WholeTextCase{"int_8_51_to_9", "8.51", Target::Integer, 9, {}},
        WholeTextCase{"int_exponent", "1.5e3", Target::Integer, 1500, {}},
        WholeTextCase{"int_largest", "32767", Target::Integer, 32767, {}},
        WholeTextCase{"int_smallest", "-32768", Target::Integer, -32768, {}},
        WholeTextCase{"int_minus_32768_5_to_even", "-32768.5", Target::Integer, -32768, {}},
        WholeTextCase{"int_32767_5_rounds_out", "32767.5", Target::Integer, 0, kOverflow},
        WholeTextCase{"int_40000", "40000", Target::Integer, 0, kOverflow},
        WholeTextCase{"int_empty", "", Target::Integer, 0, kMismatch},
        WholeTextCase{"int_abc", "abc", Target::Integer, 0, kMismatch},
        // 32-bit float.
        WholeTextCase{"single_0_050", "0.050", Target::Single, 0.05, {}},
        WholeTextCase{"single_blanks_around", " 12 ", Target::Single, 12, {}},
        WholeTextCase{"single_tabs_around", "\t2.5\t", Target::Single, 2.5, {}},
        WholeTextCase{"single_plus_sign", "+3", Target::Single, 3, {}},
        WholeTextCase{"single_point_first", ".5", Target::Single, 0.5, {}},
        WholeTextCase{"single_point_last", "5.", Target::Single, 5, {}},
        WholeTextCase{"single_exponent_form", "1.5E-10", Target::Single, 1.5e-10, {}},
        WholeTextCase{"single_exponent_plus", "1E+20", Target::Single, 1e20, {}},
        WholeTextCase{"single_largest", "3.4028235e38", Target::Single, 3.4028234663852886e38, {}},
        WholeTextCase{"single_too_small_is_zero", "1e-50", Target::Single, 0, {}},
        WholeTextCase{"single_1e39", "1e39", Target::Single, 0, kOverflow},
        WholeTextCase{"single_minus_1e39", "-1e39", Target::Single, 0, kOverflow},
        // 64-bit float.
        WholeTextCase{"double_minus_8_5", "-8.5", Target::Double, -8.5, {}},
        WholeTextCase{"double_15_digits", "0.00499999988824129", Target::Double, 0.00499999988824129, {}},
        WholeTextCase{"double_1e308", "1e308", Target::Double, 1e308, {}},
        WholeTextCase{"double_1e400", "1e400", Target::Double, 0, kOverflow},
        WholeTextCase{"double_empty", "", Target::Double, 0, kMismatch},
        // Not one number as a whole.
        WholeTextCase{"empty", "", Target::Single, 0, kMismatch},
        WholeTextCase{"blanks_only", "   ", Target::Single, 0, kMismatch},
        WholeTextCase{"abc", "abc", Target::Single, 0, kMismatch},
        WholeTextCase{"number_then_letters", "8abc", Target::Single, 0, kMismatch},
        WholeTextCase{"two_numbers", "1 2", Target::Single, 0, kMismatch},
        WholeTextCase{"two_points", "1.2.3", Target::Single, 0, kMismatch},
        WholeTextCase{"point_only", ".", Target::Single, 0, kMismatch},
        WholeTextCase{"sign_only", "-", Target::Single, 0, kMismatch},
        WholeTextCase{"two_signs", "+-1", Target::Single, 0, kMismatch},
        WholeTextCase{"blank_after_sign", "- 5", Target::Single, 0, kMismatch},
        WholeTextCase{"exponent_without_digits", "1e", Target::Single, 0, kMismatch},
        WholeTextCase{"exponent_sign_without_digits", "1e+", Target::Single, 0, kMismatch},
        WholeTextCase{"fractional_exponent", "1e3.5", Target::Single, 0, kMismatch},
        WholeTextCase{"digit_grouping", "1,000", Target::Single, 0, kMismatch},
        WholeTextCase{"comma_as_point", "0,5", Target::Single, 0, kMismatch},
        WholeTextCase{"hex_prefix", "0x10", Target::Single, 0, kMismatch},
        WholeTextCase{"infinity", "inf", Target::Single, 0, kMismatch},
        WholeTextCase{"not_a_number", "nan", Target::Double, 0, kMismatch},
        WholeTextCase{"full_width_digits", "\xef\xbc\x91\xef\xbc\x92", Target::Single, 0, kMismatch},
        WholeTextCase{"line_break_after", "5\n", Target::Single, 0, kMismatch}),
    PrintWholeTextCase);

// ------------------------------------------------------------- period factor

struct PeriodCase {
    const char* name;
    float a;
    float b;
    // Compared exactly, so a result that is no short decimal is written as the same division,
    // narrowed to float, as in 1.0 / 3.0.
    float expected;
};

std::string PrintPeriodCase(const ::testing::TestParamInfo<PeriodCase>& info) {
    return info.param.name;
}

class PeriodFactorTable : public ::testing::TestWithParam<PeriodCase> {};

// Checks the factor itself and then that the limits computed from it stay finite, for every row,
// the infinite, NaN and tiny inputs included.
TEST_P(PeriodFactorTable, GivesFactor) {
    const PeriodCase& c = GetParam();
    const float factor = pendara::saver::PeriodFactor(c.a, c.b);
    EXPECT_EQ(factor, c.expected);
    // Whatever the multipliers, the saver's cycle limits stay usable numbers.
    EXPECT_TRUE(std::isfinite(factor));
    // Holds for the largest floats too: one divided by the largest float is about 2.9e-39, below
    // the normal range but still above zero.
    EXPECT_GT(factor, 0.0f);
    // A finite factor is not enough. 1e36 would pass the checks above, yet 360 * 1e36 * 2 = 7.2e38
    // is beyond the largest float, about 3.4e38. The product is formed as a double, so the
    // narrowing is the step that could give infinity.
    EXPECT_TRUE(std::isfinite(static_cast<float>(360.0 * factor * 2)));
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatMax = std::numeric_limits<float>::max();
// The smallest positive float, about 1.4e-45. One divided by it is about 7e44, more than a float
// holds, so such inputs must end at the bound.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

// The expected factor is one over the largest measure that goes a whole number of times into both
// inputs. For 4 and 6 that is 2, giving 0.5; for 2.5 and 1 it is 0.5, giving 2. As floats, 0.1 and
// 0.3 are 13421773 and 40265320 times 2^-27 with no larger common measure, hence 2^27 = 134217728.
// A zero leaves the other input as the measure, and signs are dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, PeriodFactorTable,
    ::testing::Values(
        PeriodCase{"m2_n3", 2, 3, 1},
        PeriodCase{"m4_n6", 4, 6, 0.5f},
        PeriodCase{"m3_n3", 3, 3, static_cast<float>(1.0 / 3.0)},
        PeriodCase{"m2_5_n1", 2.5f, 1, 2},
        PeriodCase{"m0_1_n0_3_as_floats", 0.1f, 0.3f, 134217728.0f},
        PeriodCase{"long_loop_1_and_16777215", 1, 16777215, 1},
        // Open points, decided:
        PeriodCase{"both_zero_one_cycle", 0, 0, 1},
        PeriodCase{"m_zero_uses_n", 0, 3, static_cast<float>(1.0 / 3.0)},
        PeriodCase{"n_zero_uses_m", 4, 0, 0.25f},
        PeriodCase{"negative_m_uses_magnitude", -2, 3, 1},
        PeriodCase{"both_negative", -4, -6, 0.5f},
        PeriodCase{"negative_zero", -0.0f, 2, 0.5f},
        PeriodCase{"infinite_m", kInf, 1, 1},
        PeriodCase{"infinite_n", 1, -kInf, 1},
        PeriodCase{"nan_m", kNaN, 1, 1},
        // 2^25 + 1 is the float 2^25, from which subtracting 1 changes nothing;
        // 2^25 is a whole multiple of 1.
        PeriodCase{"no_progress_1_and_2pow25", 1, 33554433.0f, 1},
        // No progress again; the exact remainders find the common measure 0.25.
        PeriodCase{"no_progress_without_common_whole", 33554436.0f, 1.25f, 4},
        PeriodCase{"huge_factor_bounded", kTiny, kTiny, pendara::saver::kMaxPeriodFactor},
        PeriodCase{"one_tiny_bounded", 0, kTiny, pendara::saver::kMaxPeriodFactor},
        PeriodCase{"largest_floats", kFloatMax, kFloatMax, static_cast<float>(1.0 / kFloatMax)}),
    PrintPeriodCase);

// ------------------------------------------------------------ settings record

TEST(SaverSettingsRecord, HeldWidthsAndConversionsAtUse) {
    // A fresh record mixes kinds: one value reads as the number 0, another is an empty text, which
    // fails when it is read and not when the record is made.
    pendara::saver::SaverSettings s;
    EXPECT_EQ(pendara::saver::MValue(s), 0.0);
    EXPECT_THROW(pendara::saver::YsValue(s), NumberError) << "the empty text of a fresh record is no number";

    s.M = 2.5f;
    EXPECT_EQ(pendara::saver::MAsSingle(s), 2.5f);
    s.M = 0.1;  // a 64-bit value keeps its width for the X term
    EXPECT_EQ(pendara::saver::MValue(s), 0.1);
    // The narrowing happens in the reading function and leaves the record alone; the same 0.1 was
    // read above at its full width.
    EXPECT_EQ(pendara::saver::MAsSingle(s), 0.1f);
    // Storing a value raises no error, even one too large for a float. The error comes when it is
    // asked for as a float.
    s.M = 1e300;
    try {
        pendara::saver::MAsSingle(s);
        ADD_FAILURE() << "1e300 fits no 32-bit float";
    } catch (const NumberError& e) {
        EXPECT_EQ(e.kind(), kOverflow);
    }

    // Text is kept as given and converted at each reading, by the whole-text rules: blanks around
    // the number are dropped.
    s.Ys = std::string(" 8.5 ");
    EXPECT_EQ(pendara::saver::YsValue(s), 8.5);
    // Assigning the negated number replaces the text by a number, so the next reading has nothing
    // left to parse.
    s.Ys = -pendara::saver::YsValue(s);
    EXPECT_EQ(pendara::saver::YsValue(s), -8.5);
    // As with 1e300 above, bad text can be stored; the reading is what reports it.
    s.Ys = std::string("8abc");
    try {
        pendara::saver::YsValue(s);
        ADD_FAILURE() << "8abc is no number as a whole";
    } catch (const NumberError& e) {
        EXPECT_EQ(e.kind(), kMismatch);
    }
}

// ------------------------------------------------------------ ExeFolder

// Run in a child process started through a link: writes ExeFolder() to the
// file named by PENDARA_EXE_FOLDER_OUT.
TEST(ExeFolderChild, DISABLED_WritesExeFolder) {
    // Missing when someone runs the disabled tests by hand. The ASSERT then stops before a null
    // path is used.
    const char* out = std::getenv("PENDARA_EXE_FOLDER_OUT");
    ASSERT_NE(out, nullptr);
    // Written without a line end, so the parent can compare the whole file with the folder.
    WriteBytes(out, pendara::saver::ExeFolder());
}

TEST(ExeFolder, IsTheRealFolderOfTheExecutable) {
    const std::string folder = pendara::saver::ExeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    // On Linux this link leads to the running program's file, and canonical resolves the links on
    // the way. It gives a second way to the folder, independent of ExeFolder.
    const fs::path self = fs::canonical("/proc/self/exe");
    // Asks whether both paths reach the same file instead of comparing texts. The name can be
    // appended directly because the folder ends in a slash, as checked above.
    EXPECT_TRUE(fs::equivalent(folder + self.filename().string(), self));
}

// The program runs itself again through a link in another folder. The child reports its folder in
// a file, and that must be the folder of the link's target, not the one the link lies in.
TEST(ExeFolder, LauncherLinkStillFindsTheRealFolder) {
    const fs::path temp = MakeTemporaryFolder();
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path link = temp / "launcher";
    fs::create_symlink(self, link);
    const fs::path out = temp / "folder.txt";
    // The variable is set for the child alone, and the paths are quoted for the shell. The child
    // test is disabled so that ordinary runs pass it over, so it needs the extra switch as well as
    // the filter.
    const std::string command = "PENDARA_EXE_FOLDER_OUT='" + out.string() + "' '" + link.string() +
                                "' --gtest_also_run_disabled_tests"
                                " --gtest_filter=ExeFolderChild.DISABLED_WritesExeFolder >/dev/null 2>&1";
    // Zero means that the child ran and its test passed, so the file read next was written by this
    // run.
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadBytes(out), self.parent_path().string() + "/");
    fs::remove_all(temp);
}

TEST(ExeFolder, SeparatorAddedOnceAndRootKeepsOne) {
    struct Row {
        const char* folder;
        const char* path;
    };
    // The root already ends in its separator and must not become "//Pendara.ini"; a folder with or
    // without a last slash gives the same path.
    const Row rows[] = {{"/", "/Pendara.ini"},
                        {"/opt/saver", "/opt/saver/Pendara.ini"},
                        {"/opt/saver/", "/opt/saver/Pendara.ini"}};
    for (const Row& row : rows) {
        pendara::saver::SetExeFolderForTesting(std::string(row.folder));
        EXPECT_EQ(pendara::saver::IniFilePath(), row.path) << row.folder;
    }
    // The override is shared by the whole program. Without this, later tests would look for their
    // files under the last row's folder.
    pendara::saver::SetExeFolderForTesting(std::nullopt);
}

// ------------------------------------------------------------ Pendara.ini

class IniFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTemporaryFolder();
        // Sends reads and writes to the temporary folder, so no test touches a Pendara.ini beside
        // the test program.
        pendara::saver::SetExeFolderForTesting(folder.string());
        file = folder / "Pendara.ini";
    }
    void TearDown() override {
        // The override is dropped before the folder goes, so nothing is left pointing at a removed
        // place.
        pendara::saver::SetExeFolderForTesting(std::nullopt);
        std::error_code ec;
        // The form with an error code does not throw, so a folder that cannot be removed does not
        // fail a test that passed.
        fs::remove_all(folder, ec);
    }

    fs::path folder;
    fs::path file;
};

TEST_F(IniFile, NoFileGivesEmptyTextForEveryKey) {
    // A missing file is no error for the reader: each key simply gives the empty text.
    for (const char* key : {"S", "N", "M", "Ys", "Xs", "Hs"})
        EXPECT_EQ(pendara::saver::ReadIniValue("DATA", key), "") << key;
}

TEST_F(IniFile, EitherSectionNameReachesTheSection) {
    for (const char* header : {"[DATA]", "[Data]", "[data]"}) {
        // The keys are in small letters here and asked for as M and Hs, so key names, like section
        // names, match without regard to case.
        WriteBytes(file, std::string(header) + "\r\nm=2.5\r\nhs=6\r\n");
        for (const char* section : {"DATA", "Data"}) {
            EXPECT_EQ(pendara::saver::ReadIniValue(section, "M"), "2.5") << header << " " << section;
            EXPECT_EQ(pendara::saver::ReadIniValue(section, "Hs"), "6") << header << " " << section;
        }
    }
}

// A file saved by an editor with a byte-order mark gives the start-up its values.
TEST_F(IniFile, FilesWithAByteOrderMarkGiveTheirValues) {
    const std::string text = "[DATA]\r\nM=2.5\r\nN=3\r\nS=0.05\r\nYs=-8\r\nXs=8.5\r\nHs=6\r\n";
    // The text is plain ASCII, so a zero byte after or before each character is all that UTF-16
    // needs. The order of the two mark bytes tells the reader which it is.
    const auto utf16 = [&](bool little) {
        std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : text) out += little ? std::string{c, '\0'} : std::string{'\0', c};
        return out;
    };
    for (const std::string& bytes : {"\xEF\xBB\xBF" + text, utf16(true), utf16(false)}) {
        // Three bytes are enough to tell the encodings apart when a check fails.
        SCOPED_TRACE(bytes.substr(0, 3));
        WriteBytes(file, bytes);
        // No problem reported, so the values below come from a file that was read properly and the
        // encoding is not treated as a fault.
        EXPECT_EQ(pendara::saver::IniReadProblem(), std::nullopt);
        const std::pair<const char*, const char*> values[] = {{"M", "2.5"}, {"N", "3"},   {"S", "0.05"},
                                                              {"Ys", "-8"}, {"Xs", "8.5"}, {"Hs", "6"}};
        for (const auto& [key, value] : values) EXPECT_EQ(pendara::saver::ReadIniValue("DATA", key), value) << key;
    }
}

TEST_F(IniFile, LongValueCutTo254AndNulEndsTheText) {
    WriteBytes(file, "[Data]\nYs=" + std::string(300, '7') + "\nXs=12\0" "34\n");
    // 300 digits are written and the first 254 come back: an overlong value is shortened, not
    // refused.
    EXPECT_EQ(pendara::saver::ReadIniValue("Data", "Ys"), std::string(254, '7'));
    EXPECT_EQ(pendara::saver::ReadIniValue("Data", "Xs"), "12");
}

TEST_F(IniFile, DialogWritesComeBackAtStartUp) {
    const std::pair<const char*, const char*> writes[] = {
        {"M", "2.5"}, {"N", "3"}, {"S", "0.05"}, {"Ys", "8"}, {"Xs", "8.5"}, {"Hs", "6"}};
    for (const auto& [key, value] : writes)
        EXPECT_NE(pendara::saver::WriteIniValue("Data", key, value), 0) << key;
    // The first write makes the file and its section; the others add their keys beneath it in the
    // order written, with CR LF line ends and the header once.
    EXPECT_EQ(ReadBytes(file), "[Data]\r\nM=2.5\r\nN=3\r\nS=0.05\r\nYs=8\r\nXs=8.5\r\nHs=6\r\n");
    // Written under "Data" but read back under "DATA", as the two names have to reach the same
    // section.
    for (const auto& [key, value] : writes)
        EXPECT_EQ(pendara::saver::ReadIniValue("DATA", key), value) << key;
}

TEST_F(IniFile, PathFormedAnewForEveryCall) {
    ASSERT_NE(pendara::saver::WriteIniValue("Data", "M", "1"), 0);
    const fs::path other = folder / "other";
    fs::create_directory(other);
    pendara::saver::SetExeFolderForTesting(other.string());
    // The value 1 is in the first folder's file. An empty text here shows that neither the path
    // nor the contents were kept from the call before.
    EXPECT_EQ(pendara::saver::ReadIniValue("Data", "M"), "");
    ASSERT_NE(pendara::saver::WriteIniValue("Data", "M", "2"), 0);
    // Two separate files with a value each: the second write neither carried the first value over
    // nor went back to change the first file.
    EXPECT_EQ(ReadBytes(other / "Pendara.ini"), "[Data]\r\nM=2\r\n");
    EXPECT_EQ(ReadBytes(file), "[Data]\r\nM=1\r\n");
}

TEST_F(IniFile, FailedWriteGivesZeroAndReason) {
    // A folder that is a regular file: no write there succeeds, not even as root.
    WriteBytes(folder / "plain", "x");
    pendara::saver::SetExeFolderForTesting((folder / "plain").string());
    EXPECT_EQ(pendara::saver::WriteIniValue("Data", "M", "2"), 0);
    // The reason is the system's own text for ENOTDIR, as the path runs through a regular file.
    EXPECT_EQ(pendara::saver::LastIniWriteError(), "Not a directory");
    EXPECT_EQ(pendara::saver::IniFilePath(), (folder / "plain" / "Pendara.ini").string());

    // Root is not held back by permission bits, so this part would not fail for root as it should.
    if (::geteuid() != 0) {
        // Neither the folder nor the user's configuration folder takes the file.
        pendara::saver::SetExeFolderForTesting(folder.string());
        const fs::path config = MakeTemporaryFolder();
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        const std::string savedConfig = saved ? saved : "";
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // Reading and searching stay allowed and writing does not: files can be looked up but none
        // can be created.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        fs::permissions(config, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(pendara::saver::WriteIniValue("Data", "M", "2"), 0);
        EXPECT_EQ(pendara::saver::LastIniWriteError(), "Permission denied");
        // Both places refused. The path reported is the last one tried, the user's copy, and not
        // the installed file.
        EXPECT_EQ(pendara::saver::LastIniWritePath(), (config / "pendara" / "Pendara.ini").string());
        // The rights come back before the removal, since entries cannot be deleted from a folder
        // without write permission.
        fs::permissions(folder, fs::perms::owner_all);
        fs::permissions(config, fs::perms::owner_all);
        fs::remove_all(config);
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    }
}

}  // namespace

namespace {

// ------------------------------------------------ the user's own copy

// An installed Pendara.ini in `folder` and the user's configuration folder
// beside it, instead of the user's real one.
class UserCopy : public IniFile {
protected:
    void SetUp() override {
        // First, because the configuration folder's name is derived from the temporary folder made
        // there.
        IniFile::SetUp();
        const char* before = std::getenv("XDG_CONFIG_HOME");
        // Keeps "not set" apart from "set to nothing", so that TearDown can restore either.
        savedConfig = before ? std::optional<std::string>(before) : std::nullopt;
        // Unique because the temporary folder's name is. It is named here but not created, so a
        // test can tell from its existence whether a copy was made.
        config = folder.parent_path() / (folder.filename().string() + "-config");
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        user = config / "pendara" / "Pendara.ini";
    }
    void TearDown() override {
        if (savedConfig) ::setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        // Tests that failed halfway may leave folders closed. The configuration folder is opened
        // before the one inside it, which cannot be reached otherwise; paths that do not exist set
        // the error code and are passed over.
        for (const fs::path& f : {folder, config, user.parent_path()})
            fs::permissions(f, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(config, ec);
        // Last, because it removes the folder, which needs the rights given back above.
        IniFile::TearDown();
    }
    // Writes the dialog's six values in one call; the result is zero when that fails.
    std::int32_t WriteSix() {
        return pendara::saver::WriteIniValues("Data", kSix);
    }

    static constexpr pendara::profile::ProfileEntry kSix[] = {{"M", "2.5"}, {"N", "3"},   {"S", "0.05"},
                                                     {"Ys", "-8"}, {"Xs", "8.5"}, {"Hs", "6"}};
    std::optional<std::string> savedConfig;
    fs::path config;
    fs::path user;
};

// The comment line and the extra section show whether a copy keeps what the saver does not use
// itself. Its M is 6 where the tests write 2.5 or 5, so a value tells which file it came from.
constexpr const char* kInstalled = "; installed settings\r\n[Data]\r\nM=6\r\nN=8\r\nS=0.5\r\n[Other]\r\nK=1\r\n";

TEST_F(UserCopy, PathFollowsTheBaseDirectoryConvention) {
    // Relative folders are ignored: the copy would land wherever the
    // program happened to start.
    const passwd* entry = ::getpwuid(::geteuid());
    // Empty when the account has no absolute home folder either: there is then no path for a copy.
    const std::string own =
        entry && entry->pw_dir && entry->pw_dir[0] == '/' ? std::string(entry->pw_dir) + "/.config/pendara/Pendara.ini" : "";
    const std::string home = folder.string();
    const std::string inHome = home + "/.config/pendara/Pendara.ini";
    struct Row {
        const char* name;
        const char* config;  // nullptr: not set
        const char* home;
        std::string path;
    };
    // An absolute XDG_CONFIG_HOME wins. One that is relative, empty or not set gives way to
    // .config under HOME, and a HOME that is relative, empty or not set gives way to the account's
    // folder.
    const Row rows[] = {
        {"config_folder", config.c_str(), home.c_str(), user.string()},
        {"relative_config", "relative/config", home.c_str(), inHome},
        {"empty_config", "", home.c_str(), inHome},
        {"no_config", nullptr, home.c_str(), inHome},
        {"relative_home", nullptr, "relative/home", own},
        {"current_folder_as_home", "relative/config", ".", own},
        {"empty_home", nullptr, "", own},
        {"no_home", nullptr, nullptr, own},
    };
    const char* savedHome = std::getenv("HOME");
    // A copy of the text, since the pointer from getenv need not stay valid once the loop changes
    // the variable.
    const std::optional<std::string> saved = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
    // A null value removes the variable, which is a different case from setting it to an empty
    // text.
    const auto set = [](const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    };
    for (const Row& r : rows) {
        set("XDG_CONFIG_HOME", r.config);
        set("HOME", r.home);
        EXPECT_EQ(pendara::saver::UserIniFilePath(), r.path) << r.name;
    }
    set("HOME", saved ? saved->c_str() : nullptr);
}

TEST_F(UserCopy, WritableInstallIsWrittenInPlace) {
    WriteBytes(file, kInstalled);
    EXPECT_EQ(pendara::saver::IniFilePath(), file.string());
    ASSERT_NE(WriteSix(), 0);
    // The installed file itself has changed, so the write went there; the value read back next
    // confirms it.
    EXPECT_NE(ReadBytes(file), kInstalled);
    EXPECT_EQ(pendara::saver::ReadIniValue("DATA", "M"), "2.5");
    EXPECT_FALSE(fs::exists(config)) << "no copy where the installed file can be written";
}

TEST_F(UserCopy, ExistingCopyIsTheFileReadAndWritten) {
    WriteBytes(file, kInstalled);
    fs::create_directories(user.parent_path());
    WriteBytes(user, "[Data]\nM=5\n");
    // Once a copy exists it is in use, although the installed file could be written here too.
    EXPECT_EQ(pendara::saver::IniFilePath(), user.string());
    EXPECT_EQ(pendara::saver::ReadIniValue("DATA", "M"), "5");
    // The installed file has N=8. The two files are not merged, so a key absent from the copy is
    // empty.
    EXPECT_EQ(pendara::saver::ReadIniValue("DATA", "N"), "") << "nothing comes from the installed file any more";
    ASSERT_NE(pendara::saver::WriteIniValue("Data", "N", "4"), 0);
    // The new line ends in a bare line feed like the rest of the file, where a file made from
    // nothing gets CR LF.
    EXPECT_EQ(ReadBytes(user), "[Data]\nM=5\nN=4\n");
    EXPECT_EQ(ReadBytes(file), kInstalled);
}

// Permission bits stop only a user who is not root; as root these cases run
// again as an ordinary user (saver_settings_as_user_test).
TEST_F(UserCopy, ProtectedInstallGetsTheUsersCopy) {
    // Root could write the protected files, and no copy would then be needed.
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root: run as an ordinary user";
    struct Row {
        const char* name;
        bool installed;
        // The rights of the installed file and of its folder, set for each row before the write.
        fs::perms file, folder;
    };
    const auto rx = fs::perms::owner_read | fs::perms::owner_exec;
    const auto rw = fs::perms::owner_read | fs::perms::owner_write;
    // Either lock is enough for a copy: a read-only file in an open folder, or a folder closed to
    // new files even if the file in it can be written. With no installed file the copy starts from
    // nothing.
    const Row rows[] = {
        {"read_only_file", true, fs::perms::owner_read, fs::perms::owner_all},
        {"read_only_folder", true, fs::perms::owner_read, rx},
        {"writable_file_in_read_only_folder", true, rw, rx},
        {"no_installed_file", false, rw, rx},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The row before may have closed the folder, and the file in it could not be removed until
        // it is open again.
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(config);
        fs::remove(file);
        if (r.installed) {
            WriteBytes(file, kInstalled);
            fs::permissions(file, r.file);
        }
        // Closed after the file is in place, as nothing can be created in it from here on.
        fs::permissions(folder, r.folder);
        // What six writes into a copy of the installed file make of it.
        const fs::path expected = folder.parent_path() / (folder.filename().string() + "-expected.ini");
        if (r.installed) WriteBytes(expected, kInstalled);
        else fs::remove(expected);
        // Makes the expected bytes by writing the six values straight into a copy with the profile
        // library, without the saver's choice of file.
        ASSERT_TRUE(pendara::profile::WritePrivateProfileStrings("Data", kSix, expected));

        ASSERT_NE(WriteSix(), 0) << pendara::saver::LastIniWriteError();
        if (r.installed) {
            EXPECT_EQ(ReadBytes(file), kInstalled) << "the installed file stays as it was";
        }
        // Equal to the last byte, so the copy began as the whole installed file and was not built
        // from the six values alone.
        EXPECT_EQ(ReadBytes(user), ReadBytes(expected)) << "its comments and other sections kept";
        EXPECT_EQ(pendara::saver::IniFilePath(), user.string());
        EXPECT_EQ(pendara::saver::ReadIniValue("DATA", "Hs"), "6");
        // The first write made the copy. This one has to find and change it, not start again from
        // the installed file.
        ASSERT_NE(pendara::saver::WriteIniValue("Data", "Hs", "1"), 0) << "later writes go to the copy";
        EXPECT_EQ(pendara::saver::ReadIniValue("DATA", "Hs"), "1");
        fs::remove(expected);
    }
}

// A copy behind a folder that cannot be searched may well be there: it is
// the file in use and cannot be read, rather than the installed file shown
// and then a write that fails on the copy.
TEST_F(UserCopy, CopyBehindAFolderThatCannotBeSearchedIsTheFileInUse) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root: run as an ordinary user";
    WriteBytes(file, kInstalled);
    // The installed file cannot be replaced here, so the user's copy is the place a write has to
    // go.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directories(user.parent_path());
    WriteBytes(user, "[Data]\nM=5\n");
    // Blocks first the folder that holds the copy and then the one above it, so the lookup fails
    // at either depth.
    for (const fs::path& blocked : {user.parent_path(), config}) {
        SCOPED_TRACE(blocked.string());
        // Read and write without execute: the folder may be listed, but nothing in it can be
        // reached. Looking up the copy gives EACCES, which differs from finding no file.
        fs::permissions(blocked, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(pendara::saver::IniFilePath(), user.string());
        EXPECT_EQ(pendara::saver::ReadIniValue("DATA", "M"), "") << "nothing of the installed file";
        const auto problem = pendara::saver::IniReadProblem();
        // The empty value above is thus not taken for a missing key: the reason says that the file
        // could not be reached.
        EXPECT_EQ(problem, std::optional<std::string>(std::strerror(EACCES)));
        EXPECT_EQ(WriteSix(), 0);
        EXPECT_EQ(pendara::saver::LastIniWritePath(), user.string());
        // Opened again before the copy is read, which would fail for the test itself as well.
        fs::permissions(blocked, fs::perms::owner_all);
        EXPECT_EQ(ReadBytes(user), "[Data]\nM=5\n");
        EXPECT_EQ(ReadBytes(file), kInstalled);
    }
}

// A link to a copy not made yet (a dotfile kept elsewhere): the first write
// makes that copy through the link, from the installed file as every first
// copy is made.
TEST_F(UserCopy, LinkToNoFileYetGetsAFirstCopy) {
    // The link's target is in a folder of its own, so the test can see on which side of the link
    // the file appears.
    const fs::path target = config / "kept" / "Pendara.ini";
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "installed file" : "no installed file");
        fs::remove_all(config);
        fs::remove(file);
        // The folders of both link and target exist and the target file does not, so the link
        // leads nowhere until the first write.
        fs::create_directories(user.parent_path());
        fs::create_directories(target.parent_path());
        fs::create_symlink(target, user);
        const fs::path expected = folder.parent_path() / (folder.filename().string() + "-expected.ini");
        fs::remove(expected);
        if (installed) {
            WriteBytes(file, kInstalled);
            WriteBytes(expected, kInstalled);
        }
        ASSERT_TRUE(pendara::profile::WritePrivateProfileStrings("Data", kSix, expected));

        // A plain test for existence follows the link and finds nothing. The link must count as
        // the user's file all the same.
        EXPECT_EQ(pendara::saver::IniFilePath(), user.string());
        ASSERT_NE(WriteSix(), 0) << pendara::saver::LastIniWriteError();
        // Replacing the file by renaming a new one over it would have put a regular file where the
        // link was.
        EXPECT_TRUE(fs::is_symlink(user)) << "the link stays";
        EXPECT_EQ(ReadBytes(target), ReadBytes(expected)) << "the installed file's comments and sections kept";
        if (installed) {
            EXPECT_EQ(ReadBytes(file), kInstalled);
        }
        fs::remove(expected);
    }
}

TEST_F(UserCopy, CopyThatCannotBeMadeIsReportedWithItsPath) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root: run as an ordinary user";
    WriteBytes(file, kInstalled);
    // Rules out writing in place, so the saver has to try for a copy.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // A configuration folder that is a file: no copy can be made in it.
    const fs::path blocked = folder.parent_path() / (folder.filename().string() + "-blocked");
    WriteBytes(blocked, "x");
    ::setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    EXPECT_EQ(WriteSix(), 0);
    // The path names the copy that could not be made, so a message can show the user where the
    // trouble is.
    EXPECT_EQ(pendara::saver::LastIniWritePath(), (blocked / "pendara" / "Pendara.ini").string());
    EXPECT_EQ(pendara::saver::LastIniWriteError(), std::strerror(ENOTDIR));
    EXPECT_EQ(ReadBytes(file), kInstalled);
    // Lies outside the folders that TearDown removes, so the test removes it itself.
    fs::remove(blocked);
}

TEST_F(UserCopy, SpecialFilesGiveEmptyTextsAndSayWhy) {
    struct Row {
        const char* name;
        // Makes the special file, or the link to it, at the path of the user's copy.
        std::function<void(const fs::path&)> make;
        // A part of the reported problem, enough to tell which kind of file was refused.
        const char* reason;
    };
    // Opening a FIFO without a writer waits, /dev/zero has no end, and the last file is far larger
    // than any settings: a plain read would hang or fill the memory.
    const Row rows[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
        {"dev_zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "character device"},
        {"too_large",
         [](const fs::path& p) {
             WriteBytes(p, "[Data]\nM=1\n");
             // 50 shifted left by 20 is 50 * 1048576 = 52428800 bytes, the size the reason has to
             // name. Growing the file adds zeros, and its valid start with M=1 must not be used
             // either.
             fs::resize_file(p, 50u << 20);
         },
         "52428800 bytes"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove_all(config);
        fs::create_directories(user.parent_path());
        r.make(user);
        ::alarm(10);  // a read that waits ends the test program
        EXPECT_EQ(pendara::saver::IniFilePath(), user.string()) << "the copy is the file in use, even one that cannot be read";
        for (const char* key : {"S", "N", "M", "Ys", "Xs", "Hs"}) EXPECT_EQ(pendara::saver::ReadIniValue("DATA", key), "");
        const auto problem = pendara::saver::IniReadProblem();
        ASSERT_TRUE(problem.has_value());
        // Looks for the part instead of comparing the whole text, so the wording around it may
        // change.
        EXPECT_NE(problem->find(r.reason), std::string::npos) << *problem;
        // Writing is refused as well: the values go neither into the special file nor to some
        // other place, and the path reported stays that of the copy.
        EXPECT_EQ(WriteSix(), 0);
        EXPECT_EQ(pendara::saver::LastIniWritePath(), user.string());
        ::alarm(0);
    }
}

}  // namespace
