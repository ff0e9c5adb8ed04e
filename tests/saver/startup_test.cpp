// The start-up: the six reads of Pendara.ini, the starting values for what
// the file lacks, the mode switch of the command line, and the installed
// starting file.
#include <QFile>
#include <fstream>
#include <iterator>

#include "curve/model/lissajous.h"
#include "saver/form1.h"
#include "saver/form2.h"
#include "saver/host.h"
#include "saver/startup.h"
#include "saver_fixture.h"

namespace pendara::testing {
namespace {

// Each of the six values differs from its starting value (Xs 8 against 45, Hs 6 against 2), so a
// check on one of them tells a value that was read from one that was filled in. The tests also
// compare the file with this text whole, line ends included, to show that a start wrote nothing.
constexpr const char* kStoredFile = "[Data]\r\nM=2\r\nN=3\r\nS=0.05\r\nYs=12\r\nXs=8\r\nHs=6\r\n";

// What a start left on the screen, judged by the visible windows. Nothing stands both for the
// preview switch and for a request that was refused.
enum class Opens { Saver, Dialog, Nothing };

class SaverStartupTest : public SaverTest {
public:
    // The windows are unloaded first, while what the base fixture set up is still in place.
    void TearDown() override {
        CloseAll();
        SaverTest::TearDown();
    }
    // Also called at the head of each table row, before Restart, so that a window left by one row
    // cannot pass for the result of the next. Either window may be unloaded already, hence the two
    // tests.
    void CloseAll() {
        saver::TheSettings().preview = -1;  // the saver window closes without ending the run
        toolkit::App::Dispatch([] {
            if (saver::TheSaverWindow().IsLoaded()) saver::TheSaverWindow().Unload();
            if (saver::TheDialog().IsLoaded()) saver::TheDialog().Unload();
        });
    }
    // The saver is asked first, so with both windows visible the answer is Saver. A test that must
    // rule out a second window has to count ShownForms as well.
    Opens Opened() const {
        if (saver::TheSaverWindow().IsVisible()) return Opens::Saver;
        if (saver::TheDialog().IsVisible()) return Opens::Dialog;
        return Opens::Nothing;
    }
    void ExpectStartingValues() const {
        const saver::SaverSettings& s = saver::TheSettings();
        // Variants are equal only if they hold the same alternative, so 6.0 as a double would fail
        // here. In the same way Ys must still be the text "30", not the number.
        EXPECT_EQ(s.M, (std::variant<float, double>(6.0f)));
        EXPECT_EQ(s.N, 8.0f);
        EXPECT_EQ(s.S, 0.5f);
        EXPECT_EQ(s.Ys, (std::variant<std::string, double>(std::string("30"))));
        EXPECT_EQ(s.Xs, 45);
        EXPECT_EQ(s.Hs, 2);
    }
};

TEST_F(SaverStartupTest, CommandLineSwitchChoosesTheWindow) {
    struct Row {
        const char* line;
        Opens opens;
    };
    // Only /c and /p, in either case, lead away from the saver; an empty line, a lone slash or an
    // unknown word opens it. In " \t/c" the blank is skipped but the tab is not, so the switch
    // read is a tab and a slash, which is no known one.
    const Row rows[] = {
        {"/s", Opens::Saver},      {"/S", Opens::Saver},     {"/S 123", Opens::Saver},   {"/c", Opens::Dialog},
        {"/C", Opens::Dialog},     {"/c:123", Opens::Dialog}, {"  /c", Opens::Dialog},   {"/p 123", Opens::Nothing},
        {"/P", Opens::Nothing},    {"", Opens::Saver},       {"-s", Opens::Saver},       {"/a", Opens::Saver},
        {"/", Opens::Saver},       {"x", Opens::Saver},      {" \t/c", Opens::Saver},    {"//c", Opens::Saver},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("\"") + r.line + "\"");
        CloseAll();
        Restart();
        WriteIni(kStoredFile);
        EXPECT_EQ(saver::Main(r.line), 0);
        EXPECT_EQ(Opened(), r.opens);
        // Opened stops at the first visible window; the count shows that no other form is open
        // beside it.
        EXPECT_EQ(toolkit::App::ShownForms().size(), r.opens == Opens::Nothing ? 0u : 1u);
        EXPECT_EQ(saver::TheSettings().Xs, 8) << "the file is read whatever the switch";
        // CloseAll left -1 here, so 0 shows that the new start does not inherit the value of the
        // run before.
        EXPECT_EQ(saver::TheSettings().preview, 0);
    }
}

// ChooseStart gets the command line and the variable as arguments and returns its decision, so
// these rows need neither the fixture nor a window. The alias hides the enum above, which has no
// values for a host's window or a refused request.
TEST(SaverStart, CommandLineAndHostVariableChooseWhatOpens) {
    using Opens = saver::StartMode::Opens;
    struct Row {
        const char* name;
        const char* commandLine;
        const char* variable;  // XSCREENSAVER_WINDOW, or null
        Opens opens;
        // Rows that name no window expect 0. Together with HostWindow, 0 means that -root was
        // given but no usable ID came with it.
        std::uintptr_t window = 0;
    };
    // The hex and decimal rows name the same windows: 0x2a00007 is 44040199 and 0x600008 is
    // 6291464. Cut to 32 bits, 0x100400001 would become 0x400001, a valid ID of some other window.
    // A dash option wins over a slash switch ("/S -root"), while a slash switch wins over the
    // variable.
    const Row rows[] = {
        {"window_id_hex", "-window-id 0x2a00007", nullptr, Opens::HostWindow, 0x2a00007},
        {"window_id_decimal", "-window-id 44040199", nullptr, Opens::HostWindow, 44040199},
        {"two_dashes", "--window-id 0x10", nullptr, Opens::HostWindow, 0x10},
        {"root_drawn_into_the_hosts_window", "-root", "0x600008", Opens::HostWindow, 0x600008},
        {"root_of_xscreensaver_6", "--root", "6291464", Opens::HostWindow, 6291464},
        {"root_without_a_host", "-root", nullptr, Opens::HostWindow, 0},
        {"root_with_an_unusable_variable", "-root", "0xzz", Opens::HostWindow, 0},
        {"no_switch_with_a_host", "", "0x600008", Opens::HostWindow, 0x600008},
        // A host may put options of its own first.
        {"root_after_other_options", "-install -visual default --root", "0x51", Opens::HostWindow, 0x51},
        {"window_id_after_other_options", "-fps -window-id 0x2a00007", nullptr, Opens::HostWindow, 0x2a00007},
        {"root_after_a_switch", "/S -root", nullptr, Opens::HostWindow, 0},
        {"first_host_option_decides", "-window-id 0x10 -root", "0x20", Opens::HostWindow, 0x10},
        // A request for a window that names none is refused, not drawn full screen.
        {"window_id_missing", "-window-id", nullptr, Opens::BadHostRequest},
        {"window_id_missing_at_the_end", "-fps --window-id", nullptr, Opens::BadHostRequest},
        {"window_id_not_a_number", "-window-id 0xzz", nullptr, Opens::BadHostRequest},
        {"window_id_zero", "-window-id 0", nullptr, Opens::BadHostRequest},
        // X window IDs have 32 bits; a longer one is not cut to another window's.
        {"window_id_beyond_32_bits", "-window-id 0x100400001", nullptr, Opens::BadHostRequest},
        {"window_id_largest_32_bits", "-window-id 0xffffffff", nullptr, Opens::HostWindow, 0xffffffff},
        {"root_with_a_variable_beyond_32_bits", "-root", "0x100400001", Opens::HostWindow, 0},
        {"window_id_before_its_option", "0x10 -window-id", nullptr, Opens::BadHostRequest},
        // Every switch of the system's screen-saver start keeps its meaning.
        {"saver", "/S", "0x600008", Opens::Saver},
        {"settings", "/c:123", nullptr, Opens::Dialog},
        {"preview", "/p 123", "0x600008", Opens::Nothing},
        {"preview_after_blanks", "  /P -fps", nullptr, Opens::Nothing},
        {"no_switch_no_host", "", nullptr, Opens::Saver},
        {"other_dash_option", "-s", nullptr, Opens::Saver},
        {"host_options_are_lower_case", "-ROOT", "0x600008", Opens::Saver},
        {"longer_word_is_no_host_option", "-rooted -window-idx 5", nullptr, Opens::Saver},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const saver::StartMode mode = saver::ChooseStart(r.commandLine, r.variable);
        EXPECT_EQ(mode.opens, r.opens);
        // Compared for refused requests too: they must leave the ID at 0, not at a half-read
        // number.
        EXPECT_EQ(mode.window, r.window);
        // The error text is present exactly when the request is refused; -root without a usable ID
        // is not yet an error at this stage.
        EXPECT_EQ(mode.error.empty(), r.opens != Opens::BadHostRequest);
        // A refused request and the preview switch can be dealt with without a display; whatever
        // opens or draws into a window needs one.
        EXPECT_EQ(saver::NeedsDisplay(mode), r.opens != Opens::BadHostRequest && r.opens != Opens::Nothing);
    }
}

TEST_F(SaverStartupTest, RequestsThatCannotBeMetEndWithAFailureAndOpenNothing) {
    // Said under the name it was started by, as every message of the program.
    toolkit::App::SetProgramName("/usr/bin/pendara-saver");
    // Offscreen there is no window of another program, nor a root window.
    for (const char* line : {"-window-id 0xdeadbeef", "-window-id", "--window-id x", "-root"}) {
        SCOPED_TRACE(line);
        CloseAll();
        Restart();
        WriteIni(kStoredFile);
        ::testing::internal::CaptureStderr();
        const int status = saver::Main(line);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. It also shows that the folder /usr/bin/ is dropped from the name.
        EXPECT_EQ(said.rfind("pendara-saver: ", 0), 0u) << said;
        EXPECT_TRUE(toolkit::App::ShownForms().empty());
        EXPECT_EQ(ReadIni(), kStoredFile);
    }
}

TEST_F(SaverStartupTest, ModeSwitchIsTheFirstTwoCharactersAfterLeadingSpacesUpperCased) {
    struct Row {
        const char* line;
        const char* mode;
    };
    // Lines shorter than two characters give what there is: "x" becomes "X", and blanks alone give
    // an empty switch. The tab row shows that only spaces are skipped.
    for (const Row& r : {Row{"/s", "/S"}, Row{"  /c:123", "/C"}, Row{"/p 4711", "/P"}, Row{"", ""}, Row{"x", "X"},
                         Row{"   ", ""}, Row{"ab", "AB"}, Row{"\t/s", "\t/"}}) {
        EXPECT_EQ(saver::ModeSwitch(r.line), r.mode) << r.line;
    }
}

TEST_F(SaverStartupTest, SixKeysAreReadAndConvertedAsTheFileHoldsThem) {
    // Section and keys differ in case and order from the usual file, so the lookup must ignore
    // both.
    WriteIni("[data]\r\ns=0.050\r\nN=3\r\nm=2.5\r\nYs=8abc\r\nXs=9.5\r\nHS=3\r\n");
    // The preview switch opens no window, so nothing runs that could change the settings before
    // they are checked.
    saver::Main("/P");
    const saver::SaverSettings& s = saver::TheSettings();
    EXPECT_EQ(s.S, 0.05f);
    EXPECT_EQ(s.N, 3.0f);
    // Must stop the test on failure, since std::get on the other alternative would throw.
    ASSERT_TRUE(std::holds_alternative<float>(s.M)) << "m as a 32-bit float";
    EXPECT_EQ(std::get<float>(s.M), 2.5f);
    EXPECT_EQ(s.Ys, (std::variant<std::string, double>(std::string("8abc")))) << "the text, not converted";
    EXPECT_EQ(s.Xs, 10) << "9.5 to the even neighbour";
    EXPECT_EQ(s.Hs, 3) << "used unchanged";
    EXPECT_EQ(s.theta, 0);
    EXPECT_EQ(s.preview, 0);
    EXPECT_EQ(Opened(), Opens::Nothing);
}

TEST_F(SaverStartupTest, MissingFileGivesTheStartingValuesAndWritesNothing) {
    for (const char* line : {"/S", "/C", "/P"}) {
        SCOPED_TRACE(line);
        CloseAll();
        Restart();
        saver::Main(line);
        ExpectStartingValues();
        EXPECT_EQ(Opened(), line[1] == 'S' ? Opens::Saver : line[1] == 'C' ? Opens::Dialog : Opens::Nothing);
        // Checked for the dialog as well: opening it does not create the file.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(IniPath())));
    }
}

TEST_F(SaverStartupTest, KeyThatIsMissingOrNoNumberOrOutOfRangeTakesItsStartingValue) {
    struct Row {
        const char* key;
        const char* line;  // the key's line in the file; empty: no line
        std::function<void(const saver::SaverSettings&)> check;
    };
    // Halves go to the even neighbour before the 16-bit range is tested. So 32767.5 becomes 32768,
    // is out of range and gives 45, while -32768.5 becomes -32768 and is kept. 1e39 is beyond the
    // largest float, about 3.4e38, and M falls back on it too, although its variant could hold a
    // double.
    const Row rows[] = {
        {"S", "S=abc", [](const saver::SaverSettings& s) { EXPECT_EQ(s.S, 0.5f); }},
        {"S", "S=1e39", [](const saver::SaverSettings& s) { EXPECT_EQ(s.S, 0.5f); }},
        {"N", "", [](const saver::SaverSettings& s) { EXPECT_EQ(s.N, 8.0f); }},
        {"N", "N=", [](const saver::SaverSettings& s) { EXPECT_EQ(s.N, 8.0f); }},
        {"M", "M=1e39", [](const saver::SaverSettings& s) { EXPECT_EQ(MValue(s), 6); }},
        {"M", "M=2,5", [](const saver::SaverSettings& s) { EXPECT_EQ(MValue(s), 6); }},
        {"Xs", "Xs=40000", [](const saver::SaverSettings& s) { EXPECT_EQ(s.Xs, 45); }},
        {"Xs", "Xs=32767.5", [](const saver::SaverSettings& s) { EXPECT_EQ(s.Xs, 45); }},
        {"Xs", "Xs=-32768.5", [](const saver::SaverSettings& s) { EXPECT_EQ(s.Xs, -32768); }},
        {"Hs", "Hs=0x10", [](const saver::SaverSettings& s) { EXPECT_EQ(s.Hs, 2); }},
        {"Ys", "", [](const saver::SaverSettings& s) { EXPECT_EQ(YsValue(s), 30); }},
        {"Ys", "Ys=abc",
         [](const saver::SaverSettings& s) {
             EXPECT_EQ(s.Ys, (std::variant<std::string, double>(std::string("abc")))) << "converted at each use";
         }},
    };
    const std::pair<const char*, const char*> stored[] = {{"M", "2"},   {"N", "3"},  {"S", "0.05"},
                                                          {"Ys", "12"}, {"Xs", "8"}, {"Hs", "6"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.key) + ": " + r.line);
        CloseAll();
        Restart();
        std::string file = "[Data]\r\n";
        // Swaps the line of the key under test and keeps the other five. For N, an empty line
        // drops the key altogether, whereas "N=" leaves it in the file without a value.
        for (const auto& [key, text] : stored)
            file += std::string(key) == r.key ? (*r.line ? std::string(r.line) + "\r\n" : "")
                                              : std::string(key) + "=" + text + "\r\n";
        WriteIni(file);
        saver::Main("/S");
        EXPECT_EQ(Opened(), Opens::Saver);
        r.check(saver::TheSettings());
        const saver::SaverSettings& s = saver::TheSettings();
        // The other keys come from the file.
        if (std::string(r.key) != "S") {
            EXPECT_EQ(s.S, 0.05f);
        }
        if (std::string(r.key) != "Xs") {
            EXPECT_EQ(s.Xs, 8);
        }
        if (std::string(r.key) != "Hs") {
            EXPECT_EQ(s.Hs, 6);
        }
        EXPECT_EQ(ReadIni(), file) << "the start-up writes nothing";
    }
}

TEST_F(SaverStartupTest, InstalledFileHoldsTheStartingValuesInTheFormTheDialogWrites) {
    // From here on the program reads the starting file in the source tree instead of the test's
    // own, so nothing in this test may save settings.
    saver::SetExeFolderForTesting(PENDARA_SAVER_SOURCE_DIR);
    std::string expected = "[Data]\r\n";
    // The expected text is built in the order of kStartingValues, so the order of keys in the file
    // counts as well as their values. The lookup by "DATA" finds the section written as [Data].
    for (const saver::StartingValue& v : saver::kStartingValues) {
        EXPECT_EQ(saver::ReadIniValue("DATA", v.key), v.text) << v.key;
        expected += std::string(v.key) + "=" + std::string(v.text) + "\r\n";
    }
    // Opened as binary so that no platform turns the CR LF line ends into LF before the
    // comparison.
    std::ifstream in(saver::IniFilePath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);

    saver::Main("/C");
    // With the installed file the settings come out the same as with no file at all, which keeps
    // the file and the built-in values from drifting apart.
    ExpectStartingValues();
    // The lines below read the dialog's controls, which mean nothing unless it is open.
    ASSERT_EQ(Opened(), Opens::Dialog);
    EXPECT_EQ(saver::TheDialog().Combo1.ListIndex(), 4) << "the stored step is one of the list's";
    EXPECT_TRUE(saver::TheDialog().SPD(2).Value());
}

}  // namespace
}  // namespace pendara::testing
