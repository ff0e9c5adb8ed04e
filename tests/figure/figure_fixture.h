#pragma once
// What every test of the drawing program's windows starts from: the
// application object as the program's main sets it, a figure state as the
// main window leaves it at start, and no window left open afterwards.

#include <QApplication>
#include <gtest/gtest.h>

#include "curve/toolkit/app.h"
#include "curve/toolkit/form.h"
#include "curve/model/lissajous.h"
#include "curve/print/printer.h"
#include "curve/print/printer_testing.h"
#include "curve/print/test_spooler.h"
#include "figure/board.h"
#include "figure/form1.h"
#include "figure/frmabout.h"
#include "figure/insatu.h"
#include "figure/program.h"

namespace pendara::figure::testing {

class FigureTest : public ::testing::Test {
protected:
    void SetUp() override {
        toolkit::App::SetTitle(kApplicationTitle);
        toolkit::App::SetVersion({PENDARA_VERSION_MAJOR, PENDARA_VERSION_MINOR, PENDARA_VERSION_PATCH});
        model::TheFigure() = model::FigureState{.m = 5, .n = 6, .step = 0.5f};
    }

    void TearDown() override {
        // Closing the main window ends the program; Dispatch takes that end.
        for (toolkit::Form* f : {static_cast<toolkit::Form*>(&TheBoard()), static_cast<toolkit::Form*>(&TheAbout()),
                            static_cast<toolkit::Form*>(&TheInsatu()), static_cast<toolkit::Form*>(&TheForm1())})
            toolkit::App::Dispatch([f] { f->Unload(); });
        toolkit::App::ResetForTesting();
    }

    // Lets the platform activate a window just shown, so that focus lands.
    static void Settle() { QApplication::processEvents(); }
};

// The same, with a default printer (at medium quality) that no job reaches:
// the print windows open as they would with one.
class WithTestPrinter : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        print::testing::UseTestSpooler().printer = print::DefaultPrinter{"Test", -3};
    }
    void TearDown() override {
        FigureTest::TearDown();
        print::testing::RestartThePrinter();
    }
};

}  // namespace pendara::figure::testing
