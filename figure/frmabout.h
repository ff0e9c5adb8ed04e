#pragma once
// The about box: a black bar grows across its frame while a label counts up
// to the version number; when the bar is full the title shows on it in white.

#include "curve/toolkit/controls.h"
#include "curve/toolkit/form.h"

namespace pendara::figure {

class frmAbout : public toolkit::Form {
public:
    frmAbout();

    toolkit::Timer Timer1;
    toolkit::PictureBox picIcon;
    // Declared bottom first: a later control lies above an earlier one.
    toolkit::Label lblVersion;
    toolkit::Shape Shape1;
    toolkit::Shape Shape2;
    toolkit::Label lblTitle;
    toolkit::CommandButton cmdOK;

    float ProgressValue() const { return progressValue; }

protected:
    void Form_Load() override;

private:
    void Timer1_Timer();
    void cmdOK_Click();
    // major + minor / 10 + revision / 100, in 64-bit.
    static double VersionValue();

    // 0 at load, 0.01 more a tick, summed as a 32-bit float.
    float progressValue = 0;
};

}  // namespace pendara::figure
