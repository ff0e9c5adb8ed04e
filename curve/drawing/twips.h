#pragma once
// Positions and sizes in the windows are twips (1/1440 inch). They turn into
// pixels at the screen's logical resolution: 15 twips a pixel at 96 dpi.

namespace pendara::drawing {

// Twips per pixel of the primary screen; 15 when there is no screen yet.
double TwipsPerPixel();
int TwipsToPixels(double twips);
double PixelsToTwips(double pixels);

// Before the application object: a scale below 1 asked of Qt
// (QT_SCALE_FACTOR, or the one screen's factor in QT_SCREEN_SCALE_FACTORS)
// becomes a lower logical resolution at scale 1 instead (QT_FONT_DPI),
// since Qt's widgets do not paint scaled below 1. Windows, controls, fonts
// and drawings in twips then come out as small, in whole pixels of the
// screen. Of several screens' factors, one below 1 becomes 1. Nothing
// changes where QT_FONT_DPI is set.
void ScalesBelowOneAsResolution();

}  // namespace pendara::drawing
