// The print quality dialog against a printer whose quality the test sets:
// what each opening shows pressed, and what OK, キャンセル and the close box
// leave in the printer.
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "curve/toolkit/app.h"
#include "curve/print/printer.h"
#include "curve/print/printer_testing.h"
#include "curve/print/test_spooler.h"
#include "figure/gasitu.h"
#include "figure/program.h"
#include "../screen_pixels.h"
#include "figure_fixture.h"

namespace pendara::figure::testing {
namespace {

class GasituTest : public FigureTest {
protected:
    void TearDown() override {
        toolkit::App::Dispatch([] { TheGasitu().Unload(); });
        FigureTest::TearDown();
        print::testing::RestartThePrinter();
    }

    static void UsePrinterAt(int quality) { print::testing::UseTestSpooler().printer = print::DefaultPrinter{"Test", quality}; }

    // The index of the button pressed in, 0 for none; more than one pressed
    // is a fault of its own.
    static int Pressed(Gasitu& g) {
        int pressed = 0, count = 0;
        g.Option1.ForEach([&](int i, toolkit::OptionButton& b) {
            if (b.Value()) {
                pressed = i;
                ++count;
            }
        });
        EXPECT_LE(count, 1);
        return pressed;
    }
};

enum class Close { OK, Cancel, CloseBox };

struct Row {
    const char* name;
    int printerQuality;
    int pressedAtOpen;           // 0: none
    std::vector<int> presses;    // Option1 indexes, in order
    Close close;
    int qualityAfter;
};

TEST_F(GasituTest, OpeningShowsThePrinterLevelAndOnlyOkAfterASelectionWrites) {
    const Row rows[] = {
        {"medium opens with 中品位 pressed, OK keeps it", -3, 3, {}, Close::OK, -3},
        {"draft opens with 簡易印刷 pressed", -1, 1, {}, Close::OK, -1},
        {"low opens with 低品位 pressed", -2, 2, {}, Close::OK, -2},
        {"high opens with 高品位 pressed", -4, 4, {}, Close::OK, -4},
        {"高品位 then キャンセル changes nothing", -3, 3, {4}, Close::Cancel, -3},
        {"高品位 then the close box changes nothing", -3, 3, {4}, Close::CloseBox, -3},
        {"the last press wins", -3, 3, {4, 2, 1}, Close::OK, -1},
        {"pressing the pressed button keeps its level", -2, 2, {2}, Close::OK, -2},
        {"a press then OK sets it", -3, 3, {4}, Close::OK, -4},
        // A resolution in dpi has no button: none shows pressed, and OK
        // without a press leaves the resolution alone.
        {"a printer at 600 dpi shows no button pressed", 600, 0, {}, Close::OK, 600},
        {"a printer at 600 dpi takes a level pressed", 600, 0, {1}, Close::OK, -1},
        {"a printer reporting 0 shows no button pressed", 0, 0, {}, Close::OK, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UsePrinterAt(row.printerQuality);
        Gasitu& g = TheGasitu();
        g.Load();
        EXPECT_EQ(Pressed(g), row.pressedAtOpen);
        for (int i : row.presses) g.Option1(i).Press();
        switch (row.close) {
        case Close::OK:
            g.Command1.Press();
            break;
        case Close::Cancel:
            g.Command2.Press();
            break;
        case Close::CloseBox:
            g.Widget()->close();
            break;
        }
        EXPECT_FALSE(g.IsLoaded());
        EXPECT_EQ(print::ThePrinter().PrintQuality(), row.qualityAfter);
    }
}

TEST_F(GasituTest, EachOpeningStartsAfreshFromThePrinter) {
    UsePrinterAt(-3);
    Gasitu& g = TheGasitu();
    g.Load();
    g.Option1(4).Press();
    g.Command2.Press();

    g.Load();
    EXPECT_EQ(Pressed(g), 3) << "the printer's level, not the last press";
    EXPECT_EQ(g.chosenQuality, -3);
    g.Command1.Press();
    EXPECT_EQ(print::ThePrinter().PrintQuality(), -3);

    // A level set stays for the run and shows at the next opening.
    g.Load();
    g.Option1(1).Press();
    g.Command1.Press();
    g.Load();
    EXPECT_EQ(Pressed(g), 1);
    g.Command2.Press();
    EXPECT_EQ(print::ThePrinter().PrintQuality(), -1);
}

TEST_F(GasituTest, TheLevelThatIsDownIsDrawnPushedIn) {
    using pendara::testing::EdgesOf;
    UsePrinterAt(-3);
    Gasitu& g = TheGasitu();
    g.Load();
    g.Show();
    for (const int down : {3, 1, 4, 2}) {
        SCOPED_TRACE(down);
        if (down != 3) g.Option1(down).Press();
        for (int i = 1; i <= 4; ++i) {
            if (i == down)
                EXPECT_TRUE(pendara::testing::PushedIn(EdgesOf(g.Option1(i).Widget()))) << i;
            else
                EXPECT_TRUE(pendara::testing::StandingOut(EdgesOf(g.Option1(i).Widget()))) << i;
        }
        const int up = down == 1 ? 2 : 1;
        EXPECT_GE(EdgesOf(g.Option1(up).Widget()).topLeft - EdgesOf(g.Option1(down).Widget()).topLeft,
                  pendara::testing::kEdgeContrast)
            << "the top and left edges of the one down lie in shadow beside one that is up";
    }
}

TEST_F(GasituTest, WithoutAPrinterNoButtonIsPressedAndOkWritesNothing) {
    print::testing::UseTestSpooler().printer = std::nullopt;
    Gasitu& g = TheGasitu();
    g.Load();
    EXPECT_EQ(Pressed(g), 0);
    EXPECT_EQ(g.chosenQuality, 0);
    g.Command1.Press();
    EXPECT_EQ(print::ThePrinter().PrintQuality(), 0);

    // A printer found later reports its own level: nothing was written.
    UsePrinterAt(-4);
    EXPECT_EQ(print::ThePrinter().PrintQuality(), -4);
}

TEST_F(GasituTest, TheWindowAsDesigned) {
    UsePrinterAt(-3);
    Gasitu& g = TheGasitu();
    g.Load();
    EXPECT_EQ(g.Caption(), "画質設定");
    EXPECT_EQ(g.Label1.Caption(), "プリンタの画質 ：");
    const char* captions[] = {"簡易印刷", "低品位", "中品位", "高品位"};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(g.Option1(i).Caption(), captions[i - 1]);
    EXPECT_EQ(g.Command1.Caption(), "OK");
    EXPECT_EQ(g.Command2.Caption(), "キャンセル");
    // Neither button is the default: Enter on a level presses no OK.
    g.Show();
    g.Option1(4).SetFocus();
    g.PressEnter();
    EXPECT_TRUE(g.IsLoaded());
    g.PressEsc();
    EXPECT_TRUE(g.IsLoaded()) << "nor is either the cancel button";
    g.Command2.Press();
    EXPECT_EQ(print::ThePrinter().PrintQuality(), -3);
}

}  // namespace
}  // namespace pendara::figure::testing
