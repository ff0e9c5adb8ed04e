#pragma once
// The windows name their fonts as "ＭＳ ゴシック" (fixed pitch) and
// "ＭＳ Ｐゴシック" (proportional). fontconfig knows neither, so the program
// maps them to the IPA Gothic fonts at start-up.

namespace pendara {

inline constexpr const char* kFixedGothic = "ＭＳ ゴシック";
inline constexpr const char* kProportionalGothic = "ＭＳ Ｐゴシック";

// Maps the names above (and their ASCII spellings) to IPAGothic and
// IPAPGothic. Call once, after the QApplication exists.
void InstallFontSubstitutes();

}  // namespace pendara
