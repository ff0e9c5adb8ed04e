#pragma once
// The print confirmation window: the figure the board has traced so far,
// redrawn on a grid with the two parameter lines beneath it, and printed at a
// larger scale on the default printer.

#include "curve/toolkit/controls.h"
#include "curve/toolkit/form.h"
#include "curve/drawing/surface.h"

namespace pendara::figure {

class Insatu : public toolkit::Form {
public:
    Insatu();

    toolkit::PictureBox Picture1;
    toolkit::Label Label1;
    toolkit::Label Label2;
    toolkit::Shape Shape1;  // above the labels; unfilled, it leaves them visible
    toolkit::CommandButton Command1;
    toolkit::CommandButton Command3;
    toolkit::CommandButton Command2;

    // The counter of every loop in this window (32-bit, as the board's θ).
    float drawingCounter = 0;

protected:
    void Form_Resize() override;

private:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    // Repeats the board's sums of θ from 0, so that the last point drawn
    // lies exactly at the board's θ; each point is kept as the last point.
    void DrawFigure(Surface& s, double cx, double cy, double radius, int ySign);
};

}  // namespace pendara::figure
