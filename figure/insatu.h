#pragma once
// The print confirmation window: the figure the board has traced so far,
// redrawn on a grid with the two parameter lines beneath it, and printed at a
// larger scale on the default printer.

#include "curve/controls.h"
#include "curve/form.h"
#include "curve/surface.h"

namespace pendara::figure {

class Insatu : public tk::Form {
public:
    Insatu();

    tk::PictureBox Picture1;
    tk::Label Label1;
    tk::Label Label2;
    tk::Shape Shape1;  // above the labels; unfilled, it leaves them visible
    tk::CommandButton Command1;
    tk::CommandButton Command3;
    tk::CommandButton Command2;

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
