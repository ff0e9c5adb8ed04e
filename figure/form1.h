#pragma once
// The main window: entry of m and n (typed or from the keypad), the precision
// list, and the buttons that open the drawing board, the about box and end
// the program.

#include <cstdint>
#include <string>

#include "curve/toolkit/controls.h"
#include "curve/toolkit/form.h"

namespace pendara::figure {

class Form1 : public toolkit::Form {
public:
    Form1();

    toolkit::Label Label3;
    toolkit::CommandButton Command1;
    toolkit::Label Label1;
    toolkit::ControlArray<toolkit::TextBox> Text{0};
    toolkit::Label Label2;
    toolkit::Label Label4;
    toolkit::ComboBox Combo1;
    toolkit::ControlArray<toolkit::CommandButton> Suuchi{0};
    toolkit::CommandButton Command2;
    toolkit::CommandButton Command3;

    float KeypadValue() const { return keypadValue; }
    std::int16_t FocusIndex() const { return focusIndex; }

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    void Text_GotFocus(int index);
    void Suuchi_Click(int index);
    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void RejectEntry(int index, const std::string& message);

    // The result of the last keypad press.
    float keypadValue = 0;
    // The entry box that last took the focus (0: m, 1: n); the keypad acts on it.
    std::int16_t focusIndex = 0;
};

}  // namespace pendara::figure
