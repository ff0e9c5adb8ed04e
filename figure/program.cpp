#include "figure/program.h"

#include "curve/lifelong.h"
#include "figure/board.h"
#include "figure/form1.h"
#include "figure/frmabout.h"
#include "figure/gasitu.h"
#include "figure/insatu.h"

namespace pendara::figure {

// Each window object is made at its first use, after the application object.
Form1& TheForm1() { return Lifelong<Form1>(); }
Board& TheBoard() { return Lifelong<Board>(); }
frmAbout& TheAbout() { return Lifelong<frmAbout>(); }
Insatu& TheInsatu() { return Lifelong<Insatu>(); }
Gasitu& TheGasitu() { return Lifelong<Gasitu>(); }

}  // namespace pendara::figure
