/*
 * Works out which colour a window paints for a colour of its design. A fixed light palette is
 * built here and held against the application's current one. Only where the two differ, and the
 * window follows the desktop, does a system colour come from the window's own palette. Nothing is
 * cached, so each call sees the palette of that moment.
 */
#include "curve/toolkit/palette.h"

#include <QGuiApplication>

#include "curve/drawing/qt_convert.h"

namespace pendara::toolkit {
namespace {

constexpr drawing::Color kButtonFace = 0x8000000Fu;

}  // namespace

// Qt's Fusion palette as it is where the desktop asks for no dark look. (Qt's
// own function for it turns dark under a dark desktop theme, so it is
// written out here; a test holds it to Qt's where no theme is set.)
QPalette LightPalette() {
    const QColor window(239, 239, 239);
    const QColor dark = window.darker(150);
    const QColor mid = window.darker(130);
    const QColor shadow = dark.darker(135);
    const QColor disabledText(190, 190, 190);
    const QColor highlight(48, 140, 198);
    // Lightening 239 by half passes 255 and is capped, so the light role comes out white.
    QPalette p(Qt::black, window, window.lighter(150), dark, mid, Qt::black, Qt::white);
    p.setBrush(QPalette::Midlight, mid.lighter(110));
    p.setBrush(QPalette::Button, window);
    p.setBrush(QPalette::Shadow, shadow);
    p.setBrush(QPalette::HighlightedText, Qt::white);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setBrush(QPalette::Disabled, role, disabledText);
    p.setBrush(QPalette::Disabled, QPalette::Base, window);
    p.setBrush(QPalette::Disabled, QPalette::Dark, QColor(209, 209, 209).darker(110));
    p.setBrush(QPalette::Disabled, QPalette::Shadow, shadow.lighter(150));
    // Active and inactive share one highlight, so a selection keeps its colour when its window
    // loses the focus.
    p.setBrush(QPalette::Active, QPalette::Highlight, highlight);
    p.setBrush(QPalette::Inactive, QPalette::Highlight, highlight);
    p.setBrush(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    QColor placeholder(Qt::black);
    placeholder.setAlpha(128);
    p.setBrush(QPalette::PlaceholderText, placeholder);
    return p;
}

// Six roles of the active group decide. A desktop that changes the highlight alone still counts as
// having no palette of its own.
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
    // A system colour without a case above is shown as window text.
    default: return palette.color(QPalette::WindowText);
    }
}

}  // namespace pendara::toolkit
