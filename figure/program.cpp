#include "figure/program.h"

#include "curve/toolkit/lifelong.h"
#include "figure/board.h"
#include "figure/form1.h"
#include "figure/frmabout.h"
#include "figure/gasitu.h"
#include "figure/insatu.h"

namespace pendara::figure {

// Each window object is made at its first use, after the application object.
Form1& TheForm1() { return toolkit::Lifelong<Form1>(); }
Board& TheBoard() { return toolkit::Lifelong<Board>(); }
frmAbout& TheAbout() { return toolkit::Lifelong<frmAbout>(); }
Insatu& TheInsatu() { return toolkit::Lifelong<Insatu>(); }
Gasitu& TheGasitu() { return toolkit::Lifelong<Gasitu>(); }

}  // namespace pendara::figure
