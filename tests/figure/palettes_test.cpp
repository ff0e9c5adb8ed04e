// The drawing program's windows under a light, a dark and a high-contrast
// desktop palette: every text legible on what lies under it. The main window,
// the print quality dialog and the about box take the desktop's palette whole; the board and the
// print confirmation, whose design fixes a white background, keep the light
// one whole, their drawn texts included. Run also on X11 and on Wayland
// under GTK's dark theme, whose palette is then the desktop's own.
#include <QWidget>
#include <gtest/gtest.h>

#include "../legibility.h"
#include "curve/drawing/twips.h"
#include "curve/toolkit/app.h"
#include "curve/toolkit/palette.h"
#include "figure/gasitu.h"
#include "figure_fixture.h"

namespace pendara::figure::testing {
namespace {

using pendara::testing::DesktopPalettes;
using pendara::testing::ExpectEveryTextLegible;
using pendara::testing::PaletteScope;
using pendara::testing::ShownText;

class PalettesTest : public WithTestPrinter {};

// Where a line of text that the board printed lies in its window: from its
// top-left corner in user units, 1100 twips wide and a line high.
ShownText PrintedOn(toolkit::Form& form, const char* what, double x, double y) {
    auto px = [](double twips) { return static_cast<int>(std::lround(twips / drawing::TwipsPerPixel())); };
    return {what, QRect(px(form.UserToTwipsX(x)), px(form.UserToTwipsY(y)), px(1100), px(240))};
}

TEST_F(PalettesTest, EveryTextOfEveryWindowIsLegibleInEveryPalette) {
    for (const auto& desktop : DesktopPalettes()) {
        SCOPED_TRACE(desktop.name);
        const PaletteScope scope(desktop.palette);
        TheForm1().Show();
        ExpectEveryTextLegible(TheForm1().Widget());
        // One palette for the window: its background is the desktop's too
        // (where the desktop gives none, the face the window always had).
        const QColor face =
            toolkit::DesktopHasOwnPalette() ? QApplication::palette().color(QPalette::Window) : QColor(240, 240, 240);
        EXPECT_EQ(TheForm1().Widget()->grab().toImage().pixelColor(1, 1), face);

        TheBoard().Load();
        TheBoard().Show();
        ExpectEveryTextLegible(TheBoard().Widget(), {PrintedOn(TheBoard(), "printed Y = Sin 6θ", 2500, -300),
                                                     PrintedOn(TheBoard(), "printed X = Cos 5θ", -90, -2900)});
        TheInsatu().Show();
        ExpectEveryTextLegible(TheInsatu().Widget());
        // Over the light print confirmation, the print quality dialog takes
        // the desktop's palette again.
        TheGasitu().Load();
        TheGasitu().Show();
        ExpectEveryTextLegible(TheGasitu().Widget());
        toolkit::App::Dispatch([] { TheGasitu().Unload(); });
        toolkit::App::Dispatch([] { TheInsatu().Unload(); });
        toolkit::App::Dispatch([] { TheBoard().Unload(); });

        TheAbout().Load();
        TheAbout().Show();
        for (int tick = 0; tick < 147; ++tick) TheAbout().Timer1.Fire();  // the title shows on the full bar
        ExpectEveryTextLegible(TheAbout().Widget());
        toolkit::App::Dispatch([] { TheAbout().Unload(); });
        toolkit::App::Dispatch([] { TheForm1().Unload(); });
        toolkit::App::ResetForTesting();
    }
}

}  // namespace
}  // namespace pendara::figure::testing
