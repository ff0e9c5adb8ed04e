#pragma once
// The screens as Qt's, for the toolkit's own units.

#include <QRect>
#include <QScreen>

#include <string>
#include <vector>

namespace pendara::toolkit {

// Every screen, the primary first (the order of ScreenNames()).
std::vector<QScreen*> ScreensPrimaryFirst();
// The screen of that name in ScreenNames(); none where no screen has it.
QScreen* ScreenNamed(const std::string& name);
std::string NameOf(const QScreen* screen);
// The screen a rectangle of the desktop lies on: the one holding its
// centre, else the one it overlaps most, else the primary.
QScreen* ScreenUnder(const QRect& r);
// The device dots per pixel a window's drawing is kept in, at ratio k on
// this screen: k itself, but 1 where the compositor shrinks what Qt draws
// (a Wayland output of a fractional scale, drawn at the next whole ratio):
// each dot then is k × k of Qt's, and at least one of the output's.
double DrawingRatio(const QScreen* screen, double k);

}  // namespace pendara::toolkit
