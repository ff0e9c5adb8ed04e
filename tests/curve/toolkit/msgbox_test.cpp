// The message box as a modal window: a test's driver receives it, reads its
// text and closes it the ways a user can.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include "curve/toolkit/app.h"
#include "curve/toolkit/msgbox.h"

using namespace pendara::toolkit;

namespace {

// Runs message boxes without a user: a test installs a callback through App::SetModalDriver, then
// calls MsgBox, which hands that callback the box as a Form. Most expectations sit inside the
// callback, and locals captured by reference carry results out to the checks after MsgBox returns.
// The driver therefore has to be set before the call, and must not run once the test's locals are
// gone; TearDown resets App after each test.
class MsgBoxTest : public ::testing::Test {
protected:
    void TearDown() override { App::ResetForTesting(); }
};

TEST_F(MsgBoxTest, DriverReceivesTheBoxWithItsTextAndTitle) {
    int shown = 0;
    App::SetModalDriver([&](Form& f) {
        auto* box = dynamic_cast<MessageBoxForm*>(&f);
        // A failed ASSERT here leaves only the lambda, not the test; shown then stays 0, so the
        // count after MsgBox fails as well, as it does if the driver never runs.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Text(), "数値が大きすぎます。");
        EXPECT_EQ(box->Title(), "タイトル");
        EXPECT_TRUE(box->IsVisible());
        ++shown;
    });
    MsgBox("数値が大きすぎます。", "タイトル");
    EXPECT_EQ(shown, 1);
}

TEST_F(MsgBoxTest, EnterEscAndOkEachCloseTheBox) {
    struct Row {
        const char* name;
        void (*close)(MessageBoxForm&);
    };
    const Row rows[] = {
        {"enter", [](MessageBoxForm& b) { b.PressEnter(); }},
        {"esc", [](MessageBoxForm& b) { b.PressEsc(); }},
        {"ok", [](MessageBoxForm& b) { b.OK.Press(); }},
    };
    for (const Row& row : rows) {
        bool closedByUser = false;
        App::SetModalDriver([&](Form& f) {
            auto& box = dynamic_cast<MessageBoxForm&>(f);
            row.close(box);
            // Read before the driver returns, so that it is the row's own action that has to
            // unload the box.
            closedByUser = !box.IsLoaded();
        });
        MsgBox("text", "title");
        EXPECT_TRUE(closedByUser) << row.name;
    }
}

TEST_F(MsgBoxTest, LongTextWidensTheBoxAndKeepsTheButtonInside) {
    int shortWidth = 0, longWidth = 0;
    App::SetModalDriver([&](Form& f) {
        auto& box = dynamic_cast<MessageBoxForm&>(f);
        // One driver serves both calls and tells them apart by text size: "ok" has 2 bytes and
        // sets shortWidth, the 60 W's set longWidth.
        const int w = box.Widget()->width();
        (box.Text().size() < 10 ? shortWidth : longWidth) = w;
        const QRect button = box.OK.Widget()->geometry();
        EXPECT_TRUE(box.Widget()->rect().contains(button)) << box.Text();
        EXPECT_GT(button.top(), box.Message.Widget()->geometry().bottom()) << box.Text();
    });
    MsgBox("ok", "t");
    MsgBox(std::string(60, 'W'), "t");
    EXPECT_GT(longWidth, shortWidth);
}

// A line wider than the screen (a long path in a settings-file message)
// goes on in further lines, so that the box and its OK button stay on the
// screen; broken after a '/' where one fits, anywhere in a run without one.
// A message that fits is shown exactly as given.
TEST_F(MsgBoxTest, ALineWiderThanTheScreenIsWrappedToFitIt) {
    // Starts at 5 bytes and grows by 27 a turn: 12 turns give 329, so a 13th makes it 356.
    std::string path = "/home";
    while (path.size() < 330) path += "/abcdefghijklmnopqrstuvwxyz";
    path += "/pendara/Pendara.ini";
    struct Row {
        const char* name;
        std::string text;
        bool wraps;
        bool atSlashes;
    };
    const Row rows[] = {
        {"short", "設定ファイルを読めませんでした。\nIs a directory", false, false},
        {"long path", "設定ファイルを読めませんでした。\n" + path + "\nIs a directory", true, true},
        {"long run without a break", std::string(400, 'W'), true, false},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        App::SetModalDriver([&](Form& f) {
            auto& box = dynamic_cast<MessageBoxForm&>(f);
            EXPECT_EQ(box.Text(), row.text) << "the text as given";
            const std::string shown = box.Message.Caption();
            std::string joined;
            // Undoes the wrapping: joined.size() is the index in row.text of the next byte due.
            // With "ab/cd" shown as "ab/\ncd", the break comes when joined is "ab/"; row.text[3]
            // is 'c', so the break was added and is dropped, and the byte before it must be '/'.
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (shown[i] != '\n') {
                    joined += shown[i];
                } else if (row.text[joined.size()] == '\n') {
                    joined += '\n';
                } else if (row.atSlashes) {
                    EXPECT_EQ(shown[i - 1], '/') << "a path is broken after a slash";
                }
            }
            EXPECT_EQ(joined, row.text) << "nothing is lost or added but line breaks";
            EXPECT_EQ(shown != row.text, row.wraps) << shown;
            EXPECT_LE(box.Widget()->width(), screen.width());
            const QRect text = box.Message.Widget()->geometry();
            const QFontMetrics metrics(box.Message.Widget()->font());
            // Measured in the label's own font, since a label inside the box could still cut off a
            // line too long for it.
            for (const QString& line : QString::fromStdString(shown).split('\n'))
                EXPECT_LE(metrics.horizontalAdvance(line), text.width()) << line.toStdString();
            EXPECT_TRUE(box.Widget()->rect().contains(box.OK.Widget()->geometry()));
        });
        MsgBox(row.text, "t");
    }
}

}  // namespace
