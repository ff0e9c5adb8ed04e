#pragma once
// Positions and sizes in the windows are twips (1/1440 inch). They turn into
// pixels at the screen's logical resolution: 15 twips a pixel at 96 dpi.

namespace pendara::drawing {

// Twips per pixel of the primary screen; 15 when there is no screen yet.
double TwipsPerPixel();
int TwipsToPixels(double twips);
double PixelsToTwips(double pixels);

}  // namespace pendara::drawing
