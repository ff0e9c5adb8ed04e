#include "curve/drawing/fonts.h"

#include <fontconfig/fontconfig.h>

#include <QFont>
#include <QString>

namespace pendara::drawing {

namespace {

// IPAGothic has no bitmaps for small sizes, and antialiased at 12 px its
// narrow letters blur: the three stems of "m" become one grey block. Drawn
// in black and white by the autohinter, which fits every stem to the pixel
// grid, it reads as the bitmap faces it stands in for did. "Slight" hinting
// keeps Qt on the design advances, so the face stays fixed-pitch (6 px a
// half-width letter at 12 px); black and white is fitted both ways anyway.
// Larger sizes, the printer's among them, keep their smooth outlines.
constexpr const char* kCrispSmallGothic = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <test name="family"><string>IPAGothic</string></test>
    <test name="pixelsize" compare="less_eq"><double>16</double></test>
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
    <edit name="autohint" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
  </match>
</fontconfig>
)";

}  // namespace

void InstallFontSubstitutes() {
    const QString fixed = QStringLiteral("IPAGothic");
    const QString proportional = QStringLiteral("IPAPGothic");
    QFont::insertSubstitution(QString::fromUtf8(kFixedGothic), fixed);
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), fixed);
    QFont::insertSubstitution(QString::fromUtf8(kProportionalGothic), proportional);
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), proportional);
    // Applies to the fonts Qt opens from now on; nothing has drawn text yet.
    FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(kCrispSmallGothic),
                                   FcTrue);
}

}  // namespace pendara::drawing
