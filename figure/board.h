#pragma once
// The drawing board: a grid with two guide circles, on which the timer traces
// the figure one segment a tick while two radius lines turn in the circles
// and two projection lines carry their tips across to the point just drawn.

#include <string>

#include "curve/toolkit/controls.h"
#include "curve/toolkit/form.h"

namespace pendara::figure {

class Board : public toolkit::Form {
public:
    Board();

    toolkit::CommandButton Command1;
    toolkit::CommandButton Command2;
    toolkit::CommandButton Command3;
    toolkit::Timer Timer1;
    toolkit::LineControl LineY;
    toolkit::LineControl LineX;
    toolkit::LineControl Line1;
    toolkit::LineControl Line2;

protected:
    void Form_Resize() override;

private:
    void Timer1_Timer();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    // "X = Cos  mθ     Y = Sin  n": the caption's common beginning.
    static std::string CaptionHead();
};

}  // namespace pendara::figure
