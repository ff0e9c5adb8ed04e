#include "curve/toolkit/palette.h"

#include <QGuiApplication>

#include "curve/drawing/qt_convert.h"

// Qt's own light palette (QtGui exports it; its platform themes fall back
// on it where the desktop gives no palette).
QPalette qt_fusionPalette();

namespace pendara::toolkit {
namespace {

constexpr drawing::Color kButtonFace = 0x8000000Fu;

}  // namespace

QPalette LightPalette() { return qt_fusionPalette(); }

bool DesktopHasOwnPalette() {
    const QPalette desktop = QGuiApplication::palette();
    const QPalette light = LightPalette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                           QPalette::Button, QPalette::ButtonText})
        if (desktop.color(QPalette::Active, role) != light.color(QPalette::Active, role)) return true;
    return false;
}

QColor ShownColor(drawing::Color c, const QPalette& palette, bool follows) {
    if (!drawing::IsSystemColor(c) || !follows || !DesktopHasOwnPalette()) return drawing::ToQColor(c);
    switch (c) {
    case kButtonFace: return palette.color(QPalette::Window);
    case drawing::kSystemWindow: return palette.color(QPalette::Base);
    case drawing::kSystemWindowText: return palette.color(QPalette::Text);
    default: return palette.color(QPalette::WindowText);
    }
}

}  // namespace pendara::toolkit
