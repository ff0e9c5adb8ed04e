#include "figure/program.h"

#include "figure/board.h"
#include "figure/form1.h"
#include "figure/frmabout.h"
#include "figure/gasitu.h"
#include "figure/insatu.h"

namespace pendara::figure {

Form1& TheForm1() {
    static Form1 form;
    return form;
}

Board& TheBoard() {
    static Board board;
    return board;
}

frmAbout& TheAbout() {
    static frmAbout about;
    return about;
}

Insatu& TheInsatu() {
    static Insatu insatu;
    return insatu;
}

Gasitu& TheGasitu() {
    static Gasitu gasitu;
    return gasitu;
}

}  // namespace pendara::figure
