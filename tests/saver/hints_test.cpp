// The hints of 設定画面, in English and in Japanese.
#include <gtest/gtest.h>

#include "../hints.h"
#include "curve/toolkit/app.h"
#include "saver/form2.h"
#include "saver_fixture.h"

namespace pendara::testing {
namespace {

// Adds nothing to SaverTest but a suite name of its own.
class DialogHintsTest : public SaverTest {};

TEST_F(DialogHintsTest, EveryButtonEntryBoxAndListHasAHintInBothLanguages) {
    WriteIni("[Data]\r\nM=2\r\nN=3\r\nS=0.5\r\nYs=30\r\nXs=45\r\nHs=2\r\n");
    saver::Form2 dialog;
    // The first callback loads the dialog before showing it and returns its widget; the second
    // unloads it. Both capture the dialog by reference, so it must outlive their use.
    ExpectHintsInBothLanguages(
        [&dialog]() {
            dialog.Load();
            dialog.Show();
            return dialog.Widget();
        },
        [&dialog] { toolkit::App::Dispatch([&dialog] { dialog.Unload(); }); });
}

}  // namespace
}  // namespace pendara::testing
