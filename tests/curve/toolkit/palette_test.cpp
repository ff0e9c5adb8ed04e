// The palettes of the toolkit's windows: the light one is Qt's own where the
// desktop gives none (so the windows look as they always did there), and
// the system's colours of a design come from the desktop's palette only in
// a window that follows it.
#include <QApplication>
#include <gtest/gtest.h>

#include "../../legibility.h"
#include "curve/drawing/color.h"
#include "curve/toolkit/palette.h"

namespace pendara::toolkit {
namespace {

constexpr drawing::Color kButtonFace = 0x8000000Fu;

TEST(PaletteTest, TheLightPaletteIsQtsOwnWhereNoThemeIsSet) {
    const QPalette qt = QApplication::palette();
    const QPalette light = LightPalette();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            EXPECT_EQ(light.color(g, r), qt.color(g, r)) << "group " << group << ", role " << role;
        }
    EXPECT_FALSE(DesktopHasOwnPalette());
}

TEST(PaletteTest, SystemColoursComeFromTheDesktopOnlyInAWindowThatFollowsIt) {
    const QPalette dark = pendara::testing::DesktopPalettes()[1].palette;
    struct Case {
        const char* name;
        bool desktopPalette;
        bool follows;
        drawing::Color colour;
        QColor shown;
    };
    const Case cases[] = {
        {"no desktop palette: today's face", false, true, kButtonFace, QColor(240, 240, 240)},
        {"no desktop palette: today's window", false, true, drawing::kSystemWindow, Qt::white},
        {"dark desktop: face", true, true, kButtonFace, dark.color(QPalette::Window)},
        {"dark desktop: window", true, true, drawing::kSystemWindow, dark.color(QPalette::Base)},
        {"dark desktop: window text", true, true, drawing::kSystemWindowText, dark.color(QPalette::Text)},
        {"dark desktop, fixed background: face", true, false, kButtonFace, QColor(240, 240, 240)},
        {"dark desktop, fixed background: window text", true, false, drawing::kSystemWindowText, Qt::black},
        {"a design's own colour", true, true, drawing::RGB(0, 0, 255), Qt::blue},
    };
    for (const Case& c : cases) {
        const pendara::testing::PaletteScope scope(c.desktopPalette ? dark : QPalette());
        EXPECT_EQ(DesktopHasOwnPalette(), c.desktopPalette) << c.name;
        EXPECT_EQ(ShownColor(c.colour, QApplication::palette(), c.follows), c.shown) << c.name;
    }
    EXPECT_TRUE(FollowsDesktop(kButtonFace));
    EXPECT_FALSE(FollowsDesktop(drawing::RGB(255, 255, 255)));
}

}  // namespace
}  // namespace pendara::toolkit
