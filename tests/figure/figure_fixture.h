#pragma once
// What every test of the drawing program's windows starts from: the
// application object as the program's main sets it, a figure state as the
// main window leaves it at start, and no window left open afterwards.

#include <QApplication>
#include <gtest/gtest.h>

#include "curve/app.h"
#include "curve/form.h"
#include "curve/lissajous.h"
#include "figure/board.h"
#include "figure/form1.h"
#include "figure/frmabout.h"
#include "figure/insatu.h"
#include "figure/program.h"

namespace pendara::figure::testing {

class FigureTest : public ::testing::Test {
protected:
    void SetUp() override {
        tk::App::SetTitle(kApplicationTitle);
        tk::App::SetVersion({PENDARA_VERSION_MAJOR, PENDARA_VERSION_MINOR, PENDARA_VERSION_PATCH});
        TheFigure() = FigureState{.m = 5, .n = 6, .step = 0.5f};
    }

    void TearDown() override {
        // Closing the main window ends the program; Dispatch takes that end.
        for (tk::Form* f : {static_cast<tk::Form*>(&TheBoard()), static_cast<tk::Form*>(&TheAbout()),
                            static_cast<tk::Form*>(&TheInsatu()), static_cast<tk::Form*>(&TheForm1())})
            tk::App::Dispatch([f] { f->Unload(); });
        tk::App::ResetForTesting();
    }

    // Lets the platform activate a window just shown, so that focus lands.
    static void Settle() { QApplication::processEvents(); }
};

}  // namespace pendara::figure::testing
