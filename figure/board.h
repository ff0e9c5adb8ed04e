#pragma once
// The drawing board: a grid with two guide circles, on which the timer traces
// the figure one segment a tick while two radius lines turn in the circles
// and two projection lines carry their tips across to the point just drawn.

#include <string>

#include "curve/controls.h"
#include "curve/form.h"

namespace pendara::figure {

class Board : public tk::Form {
public:
    Board();

    tk::CommandButton Command1;
    tk::CommandButton Command2;
    tk::CommandButton Command3;
    tk::Timer Timer1;
    tk::LineControl LineY;
    tk::LineControl LineX;
    tk::LineControl Line1;
    tk::LineControl Line2;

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
