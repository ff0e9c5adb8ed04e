#pragma once
// Conversions between the toolkit's plain types and Qt's, for the layer only.

#include <QColor>
#include <QFont>

#include "curve/drawing/color.h"
#include "curve/drawing/surface.h"

namespace pendara::drawing {

inline QColor ToQColor(Color c) {
    if (c == kSystemWindow) return QColor(255, 255, 255);
    if (c == kSystemWindowText) return QColor(0, 0, 0);
    if (c == 0x8000000Fu) return QColor(240, 240, 240);  // button face
    if (IsSystemColor(c)) return QColor(0, 0, 0);
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

inline QFont ToQFont(const Font& f) {
    QFont font;
    // Named by the family the name stands for where the program maps it
    // (InstallFontSubstitutes): left to find an unknown family first, Qt
    // asks fontconfig to sort every font for its fallbacks, some
    // milliseconds a name at start-up, to end on the substitute anyway.
    if (!f.name.empty()) font.setFamily(QFont::substitute(QString::fromStdString(f.name)));
    font.setPointSizeF(f.size > 0 ? f.size : 9);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

}  // namespace pendara::drawing
