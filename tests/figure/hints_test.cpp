// The hints of the drawing program's windows, in English and in Japanese.
#include <gtest/gtest.h>

#include "../hints.h"
#include "curve/toolkit/app.h"
#include "figure/gasitu.h"
#include "figure_fixture.h"

namespace pendara::figure::testing {
namespace {

// Hands each window of the program to the shared hint check as a pair of callbacks, one that loads
// and shows it and returns its widget, one that unloads it.
class HintsTest : public WithTestPrinter {};

template <class Window>
void Check(Window& w) {
    pendara::testing::ExpectHintsInBothLanguages(
        [&w]() {
            w.Load();
            w.Show();
            return w.Widget();
        },
        [&w] { toolkit::App::Dispatch([&w] { w.Unload(); }); });
}

TEST_F(HintsTest, EveryButtonEntryBoxAndListOfEveryWindowHasAHintInBothLanguages) {
    TheForm1().Show();  // the owner of the others
    {
        // Names the window in a failure, since all of them go through the same Check.
        SCOPED_TRACE("board");
        Check(TheBoard());
    }
    {
        SCOPED_TRACE("print confirmation");
        Check(TheInsatu());
    }
    {
        SCOPED_TRACE("print quality");
        Check(TheGasitu());
    }
    {
        SCOPED_TRACE("about box");
        Check(TheAbout());
    }
    {
        // The main window goes last: its check is given the means to unload it, and the others
        // need their owner until then.
        SCOPED_TRACE("main window");
        Check(TheForm1());
    }
}

}  // namespace
}  // namespace pendara::figure::testing
