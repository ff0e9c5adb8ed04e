#include "figure/program.h"

#include "figure/board.h"
#include "figure/form1.h"
#include "figure/frmabout.h"
#include "figure/gasitu.h"
#include "figure/insatu.h"

namespace pendara::figure {

// Each window object is made at its first use, after the application object,
// and is never destroyed: Qt's platform plugins call exit() when the display
// goes, and a window destroyed by the exit handlers would touch Qt's own
// globals after they are gone. A normal end closes every window first.
Form1& TheForm1() {
    static Form1& form = *new Form1;
    return form;
}

Board& TheBoard() {
    static Board& board = *new Board;
    return board;
}

frmAbout& TheAbout() {
    static frmAbout& about = *new frmAbout;
    return about;
}

Insatu& TheInsatu() {
    static Insatu& insatu = *new Insatu;
    return insatu;
}

Gasitu& TheGasitu() {
    static Gasitu& gasitu = *new Gasitu;
    return gasitu;
}

}  // namespace pendara::figure
