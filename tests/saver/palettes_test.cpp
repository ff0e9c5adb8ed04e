// 設定画面 under a light, a dark and a high-contrast desktop palette: the
// dialog takes the desktop's palette whole, and every text (the frames'
// captions, the labels, the boxes, the list, the buttons, the colour-speed
// button pressed in among those standing out) is legible on what lies
// under it. Run also on X11 and on Wayland under GTK's dark theme.
#include <gtest/gtest.h>

#include "../legibility.h"
#include "curve/toolkit/app.h"
#include "saver/form2.h"
#include "saver_fixture.h"

namespace pendara::testing {
namespace {

class DialogPalettesTest : public SaverTest {
public:
    void SetUp() override {
        SaverTest::SetUp();
        WriteIni("[Data]\r\nM=2\r\nN=3\r\nS=0.5\r\nYs=30\r\nXs=45\r\nHs=2\r\n");
    }
};

TEST_F(DialogPalettesTest, EveryTextIsLegibleInEveryPalette) {
    for (const auto& desktop : DesktopPalettes()) {
        SCOPED_TRACE(desktop.name);
        const PaletteScope scope(desktop.palette);
        saver::Form2 dialog;
        dialog.Load();
        dialog.Show();
        ExpectEveryTextLegible(dialog.Widget());
        toolkit::App::Dispatch([&] { dialog.Unload(); });
    }
}

}  // namespace
}  // namespace pendara::testing
