// The settings dialog over a Pendara.ini in a private folder: what its load
// shows, what a preview stores, what OK writes (byte for byte) and when it
// refuses, and that cancel and the close box write nothing.
#include <QDir>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "curve/model/lissajous.h"
#include "curve/drawing/twips.h"
#include "saver/form1.h"
#include "saver/form2.h"
#include "saver/profile/profile.h"
#include "saver/whole_text.h"
#include "file_bytes.h"
#include "saver_fixture.h"

namespace pendara::testing {
namespace {

// Drives the settings dialog as a user would, by typing and pressing, and judges it by the file's
// bytes, the global saver settings, the messages the fixture collects and whether the program has
// ended. The settings and the saver window outlive a single dialog, so tables that reopen it
// restart first, then put the file in place and set what the start-up would have stored, and open
// the dialog last, because its load depends on both. The text here is already in the form OK
// writes, so an OK with nothing changed gives back the same bytes.
constexpr const char* kStoredFile = "[Data]\r\nM=2\r\nN=3\r\nS=0.5\r\nYs=30\r\nXs=45\r\nHs=2\r\n";

class SettingsDialogTest : public SaverTest {
public:
    void TearDown() override {
        // The dialog is a member and is destroyed only after TearDown, so a form still open has to
        // be unloaded here, ahead of the base fixture. The check is needed because OK and the
        // close box have already unloaded it in some tests.
        toolkit::App::Dispatch([this] {
            if (dialog.IsLoaded()) dialog.Unload();
        });
        SaverTest::TearDown();
    }
    void Open() {
        dialog.Load();
        dialog.Show();
    }
    // Restarts the program with the stored file and opens the dialog again.
    void Reopen(const std::string& file = kStoredFile) {
        // -1 is the value a preview stores. Set before the unload, it makes a saver window still
        // open count as a preview, and leaving a preview does not end the program. After the
        // restart the flag is 0 again, which the test of refused numbers relies on.
        saver::TheSettings().preview = -1;
        toolkit::App::Dispatch([this] {
            if (saver::TheSaverWindow().IsLoaded()) saver::TheSaverWindow().Unload();
            if (dialog.IsLoaded()) dialog.Unload();
        });
        // The restart comes after both windows are gone, and the file before Open, whose load
        // reads it. With the default file S and Hs need no setting by hand: 0.5 and 2 are exact
        // texts, so the load stores them itself.
        Restart();
        WriteIni(file);
        Open();
    }

    saver::Form2 dialog;
};

TEST_F(SettingsDialogTest, LoadShowsTheStoredTextsAndSelectsTheirEntries) {
    // Lower-case section and key names and a changed key order show that values are found whatever
    // their case or place. 2.50 and 8abc would look different if the boxes showed converted
    // numbers instead of the stored text.
    WriteIni("[data]\r\nm=2.50\r\nN=3\r\nYs=8abc\r\nXs=8.5\r\nS=0.05\r\nhs=6\r\n");
    Open();
    EXPECT_EQ(dialog.Label1.Caption(), model::kParameterLabelText);
    ASSERT_EQ(dialog.Combo1.ListCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dialog.Combo1.List(i), model::kPrecisions[static_cast<std::size_t>(i)].label);
    EXPECT_EQ(dialog.Text1.Text(), "2.50");
    EXPECT_EQ(dialog.Text2.Text(), "3");
    EXPECT_EQ(dialog.Text3.Text(), "8abc");
    EXPECT_EQ(dialog.Text4.Text(), "8.5");
    EXPECT_EQ(dialog.Combo1.Text(), "中");
    EXPECT_EQ(saver::TheSettings().S, 0.05f);
    // Button 3 stands for speed 6, not 3: the buttons' values run 0, 1, 2, 6.
    EXPECT_TRUE(dialog.SPD(3).Value());
    EXPECT_FALSE(dialog.SPD(2).Value());
    EXPECT_EQ(saver::TheSettings().Hs, 6);
    EXPECT_EQ(dialog.Widget()->focusWidget(), dialog.Command1.Widget()) << "OK holds the focus";
}

TEST_F(SettingsDialogTest, StoredStepSelectsAnEntryOnlyOnAnExactText) {
    struct Row {
        const char* stored;
        int index;
    };
    // The comparison is of text, not of value: 0.050 and .5 equal two of the steps as numbers and
    // still select nothing. 0.00499999988824129 is what the 32-bit 0.005 looks like when written
    // out as a 64-bit number.
    for (const Row& r : {Row{"0.005", 0}, Row{"0.01", 1}, Row{"0.05", 2}, Row{"0.1", 3}, Row{"0.5", 4},
                         Row{"0.050", -1}, Row{".5", -1}, Row{"5E-01", -1}, Row{"0.00499999988824129", -1},
                         Row{"", -1} /* no value: the step the start-up read */}) {
        SCOPED_TRACE(r.stored);
        Restart();
        WriteIni(std::string("[Data]\r\nS=") + r.stored + "\r\n");
        // 0.3 is none of the five steps, so finding it after the load proves that the load left
        // the setting alone.
        saver::TheSettings().S = 0.3f;  // what the start-up read
        Open();
        EXPECT_EQ(dialog.Combo1.ListIndex(), r.index);
        EXPECT_EQ(saver::TheSettings().S, r.index < 0 ? 0.3f : model::kPrecisions[static_cast<std::size_t>(r.index)].step);
        dialog.Unload();
    }
}

TEST_F(SettingsDialogTest, StoredColourSpeedPressesAButtonOnlyOnAnExactText) {
    struct Row {
        const char* stored;
        int pressed;
        std::int16_t speed;  // the start-up read 3
    };
    // Button 2 is down both when 2 was recognised and when nothing was, so the button alone does
    // not tell the cases apart; the speed does. The text 2 stores 2, while 02, 3 and an empty
    // value leave the 3 set before the load.
    for (const Row& r : {Row{"0", 0, 0}, Row{"1", 1, 1}, Row{"2", 2, 2}, Row{"6", 3, 6}, Row{"3", 2, 3},
                         Row{"02", 2, 3}, Row{"", 2, 3} /* no value: the speed the start-up read */}) {
        SCOPED_TRACE(r.stored);
        Restart();
        WriteIni(std::string("[Data]\r\nHs=") + r.stored + "\r\n");
        saver::TheSettings().Hs = 3;
        Open();
        for (int i = 0; i <= 3; ++i) EXPECT_EQ(dialog.SPD(i).Value(), i == r.pressed) << i;
        EXPECT_EQ(saver::TheSettings().Hs, r.speed);
        dialog.Unload();
    }
}

TEST_F(SettingsDialogTest, StoredColourSpeed3ShowsNormalYetPreviewsWith3) {
    WriteIni("[Data]\r\nM=2\r\nN=3\r\nS=0.5\r\nYs=0\r\nXs=0\r\nHs=3\r\n");
    saver::TheSettings().Hs = 3;
    Open();
    EXPECT_TRUE(dialog.SPD(2).Value());
    dialog.Command3.Press();
    saver::Form1& saver = saver::TheSaverWindow();
    ASSERT_TRUE(saver.IsLoaded());
    // The counter is read before the tick because only the difference matters. A preview that took
    // its speed from the pressed button would add 2 here instead of 3.
    const float hue = saver.hueCounter;
    saver.Timer1.Fire();
    EXPECT_EQ(saver.hueCounter, hue + 3);
}

TEST_F(SettingsDialogTest, ControlsLieInTheirFramesAtTheirPlaces) {
    Open();
    struct Row {
        const char* name;
        toolkit::Control* control;
        toolkit::Control* container;  // nullptr: the window
        int left, top, width, height;
    };
    saver::Form2& d = dialog;
    // Positions are in twips from the container's corner, not the window's: Text1 at top 900 in
    // Frame1, itself at 120, lies 1020 below the top of the window's area.
    const Row rows[] = {
        {"Frame1", &d.Frame1, nullptr, 120, 120, 4395, 1755},  {"Label1", &d.Label1, &d.Frame1, 180, 360, 3495, 420},
        {"Label2", &d.Label2, &d.Frame1, 135, 900, 330, 285},  {"Text1", &d.Text1, &d.Frame1, 450, 900, 1800, 285},
        {"Label3", &d.Label3, &d.Frame1, 180, 1260, 330, 285}, {"Text2", &d.Text2, &d.Frame1, 450, 1260, 1800, 285},
        {"Label4", &d.Label4, &d.Frame1, 2475, 945, 435, 195}, {"Combo1", &d.Combo1, &d.Frame1, 3015, 900, 945, 300},
        {"Frame2", &d.Frame2, nullptr, 120, 1980, 4395, 795},  {"Label5", &d.Label5, &d.Frame2, 180, 360, 1140, 240},
        {"Text3", &d.Text3, &d.Frame2, 1305, 360, 510, 270},   {"Label6", &d.Label6, &d.Frame2, 2115, 360, 1095, 240},
        {"Text4", &d.Text4, &d.Frame2, 3240, 360, 510, 270},   {"Frame3", &d.Frame3, nullptr, 120, 2880, 4395, 855},
        {"SPD0", &d.SPD(0), &d.Frame3, 120, 300, 915, 375},    {"SPD1", &d.SPD(1), &d.Frame3, 1140, 300, 915, 375},
        {"SPD2", &d.SPD(2), &d.Frame3, 2160, 300, 915, 375},   {"SPD3", &d.SPD(3), &d.Frame3, 3180, 300, 915, 375},
        {"Command1", &d.Command1, nullptr, 120, 3840, 1095, 375},
        {"Command2", &d.Command2, nullptr, 1260, 3840, 1095, 375},
        {"Command3", &d.Command3, nullptr, 3420, 3840, 1095, 375},
    };
    auto px = [](int twips) { return drawing::TwipsToPixels(twips); };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QWidget* w = r.control->Widget();
        // Stops the test before the null widget would be dereferenced in the checks below.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), r.container ? r.container->Widget() : dialog.Widget());
        // Width and height are converted on their own, not as the difference of two converted
        // edges, which could come out a pixel different where a position does not fall on a whole
        // pixel.
        EXPECT_EQ(w->geometry(), QRect(px(r.left), px(r.top), px(r.width), px(r.height)));
    }
    EXPECT_EQ(dialog.Caption(), "設定画面");
    EXPECT_EQ(dialog.Widget()->size(), QSize(px(4635), px(4410)));
    EXPECT_EQ(dialog.Widget()->minimumSize(), dialog.Widget()->maximumSize()) << "the user cannot resize it";
    const char* captions[] = {"変化なし", "遅い", "普通", "早い"};
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(dialog.SPD(i).Caption(), captions[i]);
    EXPECT_EQ(dialog.Command1.Caption(), "OK");
    EXPECT_EQ(dialog.Command2.Caption(), "キャンセル");
    EXPECT_EQ(dialog.Command3.Caption(), "プレビュー");
}

TEST_F(SettingsDialogTest, OkWritesTheSixKeysInTheirFormsAndOrderAndEndsTheProgram) {
    Open();  // no file yet: empty boxes
    dialog.Text1.Type("2.50");
    dialog.Text2.Type("3");
    dialog.Combo1.Pick(2);
    dialog.Text3.Type("8abc");
    dialog.Text4.Type("8.5");
    dialog.SPD(3).Press();
    // A value unlike the 2.5 typed above, so that an OK which also stored its boxes in the
    // settings would be noticed.
    saver::TheSettings().M = 7.0f;
    dialog.Command1.Press();
    // The numbers are written in converted form: 2.50 loses its zero and 8abc keeps its leading 8.
    // Xs stays 8.5 although the setting is an integer, since the rounding takes place when the
    // value is stored, not when it is written.
    EXPECT_EQ(ReadIni(), "[Data]\r\nM=2.5\r\nN=3\r\nS=0.05\r\nYs=8\r\nXs=8.5\r\nHs=6\r\n");
    EXPECT_TRUE(toolkit::App::Ended());
    EXPECT_FALSE(dialog.IsLoaded());
    EXPECT_EQ(saver::MValue(saver::TheSettings()), 7) << "OK changes only the file";
    EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsDialogTest, OkWithNothingChangedWritesTheStoredValuesBackInTheirWrittenForms) {
    WriteIni("[Data]\r\nM=2.50\r\nN=-3\r\nS=0.050\r\nYs=8abc\r\nXs=8.5\r\nHs=3\r\n");
    // Neither 0.050 nor 3 matches an entry or a button exactly, so the load takes nothing from
    // them and OK writes these two settings. Without them the file would not get S=0.05 and Hs=3.
    saver::TheSettings().S = 0.05f;  // as the start-up read them
    saver::TheSettings().Hs = 3;
    Open();
    // Enter goes to OK without a box having been touched.
    dialog.PressEnter();
    EXPECT_EQ(ReadIni(), "[Data]\r\nM=2.5\r\nN=-3\r\nS=0.05\r\nYs=8\r\nXs=8.5\r\nHs=3\r\n");
    EXPECT_TRUE(toolkit::App::Ended());
}

TEST_F(SettingsDialogTest, CancelEscAndTheCloseBoxWriteNothing) {
    struct Row {
        const char* name;
        std::function<void(saver::Form2&)> leave;
        bool ends;
    };
    // Three ways out with different ends: cancel ends the program, Esc does nothing, and the close
    // box unloads the dialog while the program goes on. Reopen clears the ended state that the
    // cancel row leaves behind.
    const Row rows[] = {
        {"cancel", [](saver::Form2& d) { d.Command2.Press(); }, true},
        {"esc_answers_nothing", [](saver::Form2& d) { d.PressEsc(); }, false},
        {"close_box", [](saver::Form2& d) { d.Widget()->close(); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Reopen();
        // Changes a button and a box first, so that a stray write would show as M=9 or Hs=6 in the
        // file.
        dialog.SPD(3).Press();
        dialog.Text1.Type("9");
        r.leave(dialog);
        EXPECT_EQ(ReadIni(), kStoredFile);
        EXPECT_EQ(toolkit::App::Ended(), r.ends);
        if (std::string(r.name) == "close_box") {
            EXPECT_FALSE(dialog.IsLoaded());
        }
    }
}

TEST_F(SettingsDialogTest, MultiplierBoxWithoutANumberBecomes1) {
    // All of these count as zero, whether empty, without a leading number or a zero in another
    // spelling, and a multiplier of zero is replaced by 1.
    for (const char* text : {"", "0", "abc", "0.0e5", "-0", " "}) {
        SCOPED_TRACE(text);
        Reopen();
        dialog.Text1.Type(text);
        dialog.Text2.Type(text);
        dialog.Command1.Press();
        // The replacement shows in the box as well as in the file. The box is read after OK has
        // unloaded the form, so its text has to outlive the load.
        EXPECT_EQ(dialog.Text1.Text(), "1");
        EXPECT_EQ(dialog.Text2.Text(), "1");
        EXPECT_EQ(ReadIni(), "[Data]\r\nM=1\r\nN=1\r\nS=0.5\r\nYs=30\r\nXs=45\r\nHs=2\r\n");
    }
}

TEST_F(SettingsDialogTest, PreviewStoresTheBoxesAndShowsTheSaverAsAPreview) {
    struct Row {
        const char* xs;
        std::int16_t stored;
    };
    // Halves go to the even neighbour, 8.5 to 8 but 9.5 to 10. A number is taken from the start of
    // the text, so -45abc gives -45, and an empty box gives 0.
    for (const Row& r : {Row{"8.5", 8}, Row{"9.5", 10}, Row{"-45abc", -45}, Row{"", 0}}) {
        SCOPED_TRACE(r.xs);
        Reopen();
        dialog.Text1.Type("2.5");
        dialog.Text2.Type("0.1");
        dialog.Text3.Type("-1.5");
        dialog.Text4.Type(r.xs);
        dialog.Command3.Press();
        const saver::SaverSettings& s = saver::TheSettings();
        EXPECT_EQ(s.preview, -1);
        // A fatal check, because std::get throws when the variant holds another type.
        ASSERT_TRUE(std::holds_alternative<double>(s.M)) << "m as a 64-bit float";
        EXPECT_EQ(std::get<double>(s.M), 2.5);
        // 0.1 has no exact binary form, so this equality holds for the value rounded to 32 bits
        // and not for the 64-bit one.
        EXPECT_EQ(s.N, 0.1f);
        ASSERT_TRUE(std::holds_alternative<double>(s.Ys));
        EXPECT_EQ(std::get<double>(s.Ys), -1.5);
        EXPECT_EQ(s.Xs, r.stored);
        EXPECT_EQ(s.theta, 0);
        EXPECT_TRUE(saver::TheSaverWindow().IsVisible());
        EXPECT_TRUE(dialog.IsLoaded()) << "the dialog stays open beneath";
        EXPECT_EQ(ReadIni(), kStoredFile) << "a preview writes nothing";
        // Any leftover saver window would carry over into the next row; a key press closes the
        // preview and leaves the program running.
        saver::TheSaverWindow().SendKeyPress('a');
        EXPECT_FALSE(saver::TheSaverWindow().IsLoaded());
        EXPECT_FALSE(toolkit::App::Ended());
    }
}

TEST_F(SettingsDialogTest, TwoPreviewsBothStartAtAngle0) {
    WriteIni(kStoredFile);
    saver::TheSettings().S = 0.5f;
    Open();
    for (int preview = 1; preview <= 2; ++preview) {
        SCOPED_TRACE(preview);
        dialog.Command3.Press();
        EXPECT_EQ(saver::TheSettings().theta, 0);
        // Ten ticks of 0.5 make exactly 5, as 0.5 has an exact binary form and the sum collects no
        // rounding error. The second preview would begin at 5 if the press did not set the angle
        // back to 0.
        for (int i = 0; i < 10; ++i) saver::TheSaverWindow().Timer1.Fire();
        EXPECT_EQ(saver::TheSettings().theta, 5.0f);
        saver::TheSaverWindow().SendMouseDown(1);
        ASSERT_FALSE(saver::TheSaverWindow().IsLoaded());
    }
}

TEST_F(SettingsDialogTest, FailedWriteNamesTheFileAndTheReasonAndKeepsTheDialogOpen) {
    WriteIni(kStoredFile);
    Open();
    // Root may write anywhere; a folder where the file should be fails for everybody.
    QFile::remove(QString::fromStdString(IniPath()));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(IniPath())));
    dialog.Command1.Press();
    // Fatal, because messages[0] below needs an element to read.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(saver::IniFilePath()), std::string::npos) << messages[0];
    ASSERT_FALSE(saver::LastIniWriteError().empty());
    EXPECT_NE(messages[0].find(saver::LastIniWriteError()), std::string::npos) << messages[0];
    EXPECT_TRUE(dialog.IsLoaded());
    EXPECT_FALSE(toolkit::App::Ended());
    EXPECT_EQ(dialog.Text1.Text(), "2") << "nothing typed is lost";

    // rmdir takes only an empty folder, so its success also shows that the failed write left
    // nothing inside.
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(IniPath())));
    // The same dialog is used again without a reload, so the file can only come from the values
    // its boxes kept.
    dialog.Command1.Press();
    EXPECT_TRUE(toolkit::App::Ended()) << "once the file can be written, OK goes through";
    EXPECT_EQ(ReadIni(), kStoredFile);
}

TEST_F(SettingsDialogTest, FullDiskSaysSoAndLeavesTheFileAsItWas) {
    WriteIni(kStoredFile);
    Open();
    dialog.Text1.SetText("7");
    // Returning false makes the write fail, and errno carries the reason that the message has to
    // repeat. The hook is set after Open, so the load runs as usual.
    profile::SetProfileWriteHookForTesting([](const std::filesystem::path&) {
        errno = ENOSPC;  // the disk filled up while the new file was written
        return false;
    });
    dialog.Command1.Press();
    // Taken out before the first fatal check: the hook is global, and an early return would leave
    // it in place for the tests that follow.
    profile::SetProfileWriteHookForTesting(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(std::strerror(ENOSPC)), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("もう一度 OK"), std::string::npos) << "it says what to do: " << messages[0];
    EXPECT_TRUE(dialog.IsLoaded());
    EXPECT_EQ(dialog.Text1.Text(), "7");
    EXPECT_EQ(ReadIni(), kStoredFile);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1) << "no temporary file left";
}

TEST_F(SettingsDialogTest, FolderThatCannotBeWrittenAtAllSaysSoAndKeepsTheDialog) {
    // Opened while the folder is still good, so the load is silent and the one message counted
    // below comes from OK.
    Open();
    dialog.Text1.SetText("7");
    // A folder nothing can be written into, whoever runs the test: one whose
    // path passes through a file.
    const std::string blocked = folder.path().toStdString() + "/not-a-folder";
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // folder setting points through it.
    std::ofstream(blocked) << "x";
    saver::SetExeFolderForTesting(blocked + "/");
    dialog.Command1.Press();
    // Set back before the checks, so that a failed fatal one does not leave later tests with the
    // blocked folder.
    saver::SetExeFolderForTesting(folder.path().toStdString());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(blocked + "/Pendara.ini"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(std::strerror(ENOTDIR)), std::string::npos) << messages[0];
    EXPECT_TRUE(dialog.IsLoaded());
    EXPECT_FALSE(toolkit::App::Ended());
    dialog.Command1.Press();
    EXPECT_TRUE(toolkit::App::Ended()) << "in a folder that can be written, OK goes through";
    // Looks for M alone, since this test sets neither step nor colour speed and has no fixed text
    // for the whole file.
    EXPECT_NE(ReadIni().find("M=7"), std::string::npos);
}

// The boxes show what the file holds, nothing where it holds nothing: the
// saver's starting values live only in what the start-up stored.
TEST_F(SettingsDialogTest, EmptyOrMissingValuesLoadEmptyBoxes) {
    struct Row {
        const char* name;
        const char* file;  // nullptr: no file
        const char* m;
    };
    const Row rows[] = {
        {"no_file", nullptr, ""},
        {"empty_file", "", ""},
        {"empty_values", "[Data]\r\nM=\r\nN=\r\nS=\r\nYs=\r\nXs=\r\nHs=\r\n", ""},
        {"missing_keys", "[Data]\r\nM=3\r\n", "3"},
        {"other_section_only", "[Other]\r\nM=3\r\nN=4\r\n", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        QFile::remove(QString::fromStdString(IniPath()));
        // Tests the pointer, not the text: the row with an empty string still creates a file, of
        // zero length, while nullptr leaves none.
        if (r.file) WriteIni(r.file);
        saver::TheSettings().S = 0.5f;  // as the start-up stored its starting values
        saver::TheSettings().Hs = 2;
        Open();
        EXPECT_EQ(dialog.Text1.Text(), r.m);
        EXPECT_EQ(dialog.Text2.Text(), "");
        EXPECT_EQ(dialog.Text3.Text(), "");
        EXPECT_EQ(dialog.Text4.Text(), "");
        // The setting of 0.5 would match the last entry, so -1 shows that the list follows the
        // file's text and not the setting.
        EXPECT_EQ(dialog.Combo1.ListIndex(), -1) << "an empty step selects nothing";
        EXPECT_TRUE(dialog.SPD(2).Value()) << "普通 stays pressed from the window's creation";
        EXPECT_EQ(saver::TheSettings().S, 0.5f);
        EXPECT_EQ(saver::TheSettings().Hs, 2);
        EXPECT_TRUE(messages.empty()) << "a missing file or key is no failure";
        dialog.Unload();
        if (!r.file) {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(IniPath()))) << "loading writes nothing";
        }
    }
}

// OK on the empty boxes of a missing file: 1 for m and n, 0 for the speeds,
// the step and colour speed the start-up stored; the start-up takes all six.
TEST_F(SettingsDialogTest, OkOnEmptyBoxesWritesAFileTheStartUpReads) {
    // The cast gives both elements of the list one type; a bare nullptr beside a string literal
    // would leave the loop's list type undeducible.
    for (const char* file : {static_cast<const char*>(nullptr), "[Data]\r\nM=\r\nN=\r\n"}) {
        SCOPED_TRACE(file ? file : "no file");
        Restart();
        QFile::remove(QString::fromStdString(IniPath()));
        if (file) WriteIni(file);
        saver::TheSettings().S = 0.5f;
        saver::TheSettings().Hs = 2;
        Open();
        dialog.Command1.Press();
        EXPECT_TRUE(toolkit::App::Ended());
        EXPECT_EQ(dialog.Text1.Text(), "1");
        EXPECT_EQ(dialog.Text2.Text(), "1");
        EXPECT_EQ(ReadIni(), "[Data]\r\nM=1\r\nN=1\r\nS=0.5\r\nYs=0\r\nXs=0\r\nHs=2\r\n");
        // What the start-up converts, under its own section name.
        EXPECT_EQ(saver::WholeTextToSingle(saver::ReadIniValue("DATA", "M")), 1.0f);
        // The section is asked for as DATA while the file says Data, so these reads also depend on
        // names matching in any case.
        EXPECT_EQ(saver::WholeTextToSingle(saver::ReadIniValue("DATA", "N")), 1.0f);
        EXPECT_EQ(saver::WholeTextToSingle(saver::ReadIniValue("DATA", "S")), 0.5f);
        EXPECT_EQ(saver::WholeTextToInteger(saver::ReadIniValue("DATA", "Xs")), 0);
        EXPECT_EQ(saver::WholeTextToInteger(saver::ReadIniValue("DATA", "Hs")), 2);
        EXPECT_EQ(saver::WholeTextToDouble(saver::ReadIniValue("DATA", "Ys")), 0.0);
        dialog.Unload();
    }
}

TEST_F(SettingsDialogTest, UnreadableFileSaysSoAndLoadsEmptyBoxes) {
    // A folder where the file should be cannot be read, whoever runs the test.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(IniPath())));
    Open();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(saver::IniFilePath()), std::string::npos) << messages[0];
    // The reason has to be the system's own text for reading a folder, which sets this apart from
    // a missing file, where the load stays silent.
    EXPECT_NE(messages[0].find(std::strerror(EISDIR)), std::string::npos) << messages[0];
    EXPECT_TRUE(dialog.IsLoaded());
    EXPECT_EQ(dialog.Text1.Text(), "");
    EXPECT_EQ(dialog.Text4.Text(), "");
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(IniPath())));
}

// UTF-16 bytes, little-endian with the mark, of ASCII text.
std::string Utf16(std::string_view ascii) {
    // Each ASCII character takes two bytes, its code and then a zero, so M becomes 4D 00.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        // Added as a single char: the string literal "\0" would end at its first byte and append
        // nothing.
        out += '\0';
    }
    return out;
}

// Whatever sits where Pendara.ini should be, the dialog opens at once and
// OK either writes the file properly or says why it cannot.
TEST_F(SettingsDialogTest, SpecialFilesLoadAtOnceAndOkWritesProperlyOrSaysWhy) {
    namespace fs = std::filesystem;
    const fs::path dir = folder.path().toStdString();
    const fs::path ini = IniPath();
    // The rows type 2 and 3, the values already stored, so a row that changes anything else, such
    // as the mark, the encoding or the link, shows up against this text.
    const std::string written = "[Data]\r\nM=2\r\nN=3\r\nS=0.5\r\nYs=30\r\nXs=45\r\nHs=2\r\n";
    // Root gives the file away to another id; an ordinary user may not, so there the owner is the
    // user's own id.
    const unsigned owner = ::geteuid() == 0 ? 65534 : ::geteuid();
    // The message serves twice: the load must show it, and a refused OK must show it again, as the
    // same obstacle is still in place.
    struct Row {
        const char* name;
        std::function<void()> make;
        const char* message;  // part of the load's message; nullptr: none
        const char* m;        // the m box after the load
        std::function<void()> checkAfterOk;  // nullptr: OK refused with a message
    };
    // The lambdas hold references to ini, dir, owner and written and run later in the loop, so
    // these have to stay in scope until it ends.
    const Row rows[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }, "FIFO", "", nullptr},
        {"link_to_dev_zero", [&] { fs::create_symlink("/dev/zero", ini); }, "character device", "", nullptr},
        {"too_large",
         [&] {
             WriteIni(kStoredFile);
             // Grows the file to 50 times 1048576 bytes, the 52428800 that the message must name.
             fs::resize_file(ini, 50u << 20);
         },
         "52428800 bytes", "", nullptr},
        {"dangling_link", [&] { fs::create_symlink("real.ini", ini); }, nullptr, "",
         [&] {
             // OK must write through the link and create its target. Replacing the path by a new
             // file would leave a plain file here and no real.ini. The speeds are 0 because the
             // load found nothing to put in their boxes.
             EXPECT_TRUE(fs::is_symlink(ini));
             EXPECT_EQ(ReadBytes(dir / "real.ini"), "[Data]\r\nM=2\r\nN=3\r\nS=0.5\r\nYs=0\r\nXs=0\r\nHs=2\r\n");
         }},
        {"hard_link",
         [&] {
             WriteIni(kStoredFile);
             fs::create_hard_link(ini, dir / "other.ini");
         },
         nullptr, "2",
         [&] {
             // Both names must still lead to the same file. A new file renamed over Pendara.ini
             // would part them and leave other.ini with the old content.
             EXPECT_TRUE(fs::equivalent(ini, dir / "other.ini"));
             EXPECT_EQ(ReadBytes(dir / "other.ini"), written);
         }},
        {"utf8_mark", [&] { WriteIni("\xEF\xBB\xBF" + std::string(kStoredFile)); }, nullptr, "2",
         [&] { EXPECT_EQ(ReadIni(), "\xEF\xBB\xBF" + written) << "the mark kept, no second section"; }},
        {"utf16", [&] { WriteIni(Utf16(kStoredFile)); }, nullptr, "2",
         [&] { EXPECT_EQ(ReadIni(), Utf16(written)); }},
        // Root presses OK on another user's file (CI runs as root; an
        // ordinary user can only keep the file its own).
        {"other_owner_mode_600",
         [&] {
             WriteIni(kStoredFile);
             // A fatal check inside a lambda leaves only the lambda; the row itself goes on.
             ASSERT_EQ(::chown(ini.c_str(), owner, owner), 0);
             ASSERT_EQ(::chmod(ini.c_str(), 0600), 0);
         },
         nullptr, "2",
         [&] {
             struct stat st {};
             ASSERT_EQ(::stat(ini.c_str(), &st), 0);
             EXPECT_EQ(st.st_uid, owner);
             EXPECT_EQ(st.st_gid, owner);
             // The mask drops the file type from st_mode and keeps the permission bits. Together
             // with the ids it shows that root's OK neither takes the file over nor opens it to
             // others.
             EXPECT_EQ(st.st_mode & 07777, 0600u);
             EXPECT_EQ(ReadIni(), written);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A row whose OK was refused leaves the dialog open, so it is unloaded before its folder
        // is emptied.
        toolkit::App::Dispatch([this] {
            if (dialog.IsLoaded()) dialog.Unload();
        });
        // remove_all deletes a symbolic link itself and does not follow it, so /dev/zero stays
        // untouched.
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        Restart();
        saver::TheSettings().S = 0.5f;
        saver::TheSettings().Hs = 2;
        r.make();
        ::alarm(10);  // a load or an OK that waits ends the test program
        // Opening a fifo for reading waits for a writer, and /dev/zero has no end, so a load that
        // simply read the file would not come back.
        Open();
        if (r.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(saver::IniFilePath()), std::string::npos) << messages[0];
            EXPECT_NE(messages[0].find(r.message), std::string::npos) << messages[0];
        } else {
            // The streamed part is evaluated only when the check fails, so messages[0] is not read
            // while the list is empty.
            EXPECT_TRUE(messages.empty()) << messages[0];
        }
        EXPECT_EQ(dialog.Text1.Text(), r.m);
        // Drops the load's message, so the count after OK covers OK alone.
        messages.clear();
        dialog.Text1.Type("2");
        dialog.Text2.Type("3");
        dialog.Command1.Press();
        ::alarm(0);
        if (r.checkAfterOk) {
            EXPECT_TRUE(toolkit::App::Ended());
            r.checkAfterOk();
        } else {
            EXPECT_FALSE(toolkit::App::Ended());
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(r.message), std::string::npos) << messages[0];
            EXPECT_TRUE(dialog.IsLoaded()) << "the dialog stays open with the values typed";
            EXPECT_EQ(dialog.Text1.Text(), "2");
        }
    }
}

TEST_F(SettingsDialogTest, NumbersTheNextStepCannotHoldAreRefusedWithAMessage) {
    struct Row {
        const char* name;
        toolkit::TextBox saver::Form2::*box;
        const char* text;
        const char* shownName;
        bool previewRefused, okRefused;
    };
    // A preview keeps m in 64 bits but the start-up reads it in 32, so 1e300 can be previewed and
    // not saved; n has 32 bits in both. For xs the rounding decides: 32767.5 goes to the even
    // 32768 and is too large, -32768.5 to -32768 and just fits.
    const Row rows[] = {
        {"m_beyond_64_bits", &saver::Form2::Text1, "1e999", "m", true, true},
        {"m_beyond_32_bits", &saver::Form2::Text1, "1e300", "m", false, true},
        {"n_beyond_32_bits", &saver::Form2::Text2, "-1e39", "n", true, true},
        {"ys_beyond_64_bits", &saver::Form2::Text3, "-1e400", "縦方向の早さ", true, true},
        {"ys_largest_64_bit", &saver::Form2::Text3, "1.7976931348623157e308", "縦方向の早さ", false, false},
        {"ys_largest_written_plainly", &saver::Form2::Text3, "1e308", "縦方向の早さ", false, false},
        {"xs_beyond_16_bits", &saver::Form2::Text4, "32768", "横方向の早さ", true, true},
        {"xs_rounding_beyond_16_bits", &saver::Form2::Text4, "32767.5", "横方向の早さ", true, true},
        {"xs_rounding_to_the_lowest", &saver::Form2::Text4, "-32768.5", "横方向の早さ", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Reopen();
        (dialog.*r.box).Type(r.text);
        dialog.Command3.Press();
        EXPECT_EQ(saver::TheSaverWindow().IsLoaded(), !r.previewRefused);
        EXPECT_EQ(messages.size(), r.previewRefused ? 1u : 0u);
        if (r.previewRefused) {
            EXPECT_NE(messages[0].find(r.shownName), std::string::npos) << messages[0];
            // Both values are what Reopen left, so a preview that stored some settings before it
            // refused would fail here.
            EXPECT_EQ(saver::TheSettings().preview, 0) << "a refused preview stores nothing";
            EXPECT_EQ(saver::MValue(saver::TheSettings()), 0);
        }
        // Closes an accepted preview as a user would, leaving the program running for the OK that
        // follows.
        if (saver::TheSaverWindow().IsLoaded()) saver::TheSaverWindow().SendKeyPress('a');

        // Rows refused both times would otherwise show two messages where one is expected from OK.
        messages.clear();
        dialog.Command1.Press();
        EXPECT_EQ(toolkit::App::Ended(), !r.okRefused);
        if (r.okRefused) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(r.shownName), std::string::npos) << messages[0];
            EXPECT_EQ(ReadIni(), kStoredFile) << "nothing written";
            EXPECT_TRUE(dialog.IsLoaded());
        }
    }
}

}  // namespace
}  // namespace pendara::testing
