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

}  // namespace pendara::toolkit
