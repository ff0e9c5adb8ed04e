// The message box as a modal window: a test's driver receives it, reads its
// text and closes it the ways a user can.
#include <QWidget>
#include <gtest/gtest.h>

#include "curve/toolkit/app.h"
#include "curve/toolkit/msgbox.h"

using namespace pendara::toolkit;

namespace {

class MsgBoxTest : public ::testing::Test {
protected:
    void TearDown() override { App::ResetForTesting(); }
};

TEST_F(MsgBoxTest, DriverReceivesTheBoxWithItsTextAndTitle) {
    int shown = 0;
    App::SetModalDriver([&](Form& f) {
        auto* box = dynamic_cast<MessageBoxForm*>(&f);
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

}  // namespace
