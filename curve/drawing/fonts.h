#pragma once
// The windows name their fonts as "ＭＳ ゴシック" (fixed pitch) and
// "ＭＳ Ｐゴシック" (proportional). fontconfig knows neither, so the program
// maps them to the IPA Gothic fonts at start-up.

namespace pendara::drawing {

inline constexpr const char* kFixedGothic = "ＭＳ ゴシック";
inline constexpr const char* kProportionalGothic = "ＭＳ Ｐゴシック";

// Maps the names above (and their ASCII spellings) to IPAGothic and
// IPAPGothic, and has the fixed-pitch face drawn crisp (black and white,
// fitted to the pixels) at screen sizes up to 16 px. Call once, after the
// QApplication exists and before any text is drawn.
void InstallFontSubstitutes();

}  // namespace pendara::drawing
