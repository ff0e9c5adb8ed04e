#pragma once
// The drawing program's windows. Each window object lives for the whole run:
// closing a window destroys its on-screen window and keeps its variables.

namespace pendara::figure {

class Form1;
class Board;
class frmAbout;
class Insatu;
class Gasitu;

// The application title that the about box shows on its full bar.
inline constexpr const char* kApplicationTitle = "Pendara'";

Form1& TheForm1();
Board& TheBoard();
frmAbout& TheAbout();
Insatu& TheInsatu();
Gasitu& TheGasitu();

}  // namespace pendara::figure
