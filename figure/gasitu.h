#pragma once
// The print quality dialog: four levels as push buttons, the printer's
// current one pressed in; OK sets the level pressed for the rest of the run.

#include <cstdint>

#include "curve/toolkit/controls.h"
#include "curve/toolkit/form.h"

namespace pendara::figure {

class Gasitu : public toolkit::Form {
public:
    Gasitu();

    toolkit::Label Label1;
    toolkit::ControlArray<toolkit::OptionButton> Option1{1};  // 1..4: codes -1..-4
    toolkit::CommandButton Command1;
    toolkit::CommandButton Command2;

    // The level selected since the dialog opened: 0 (none) or -1 .. -4.
    std::int16_t chosenQuality = 0;

protected:
    void Form_Load() override;

private:
    void Option1_Click(int index);
    void Command1_Click();
    void Command2_Click();
};

}  // namespace pendara::figure
