/*
 * Runs the about box's count from a timer. Form_Load zeroes progressValue and starts Timer1; each
 * tick then raises that one value and derives both the label's text and the bar's width from it.
 * Once it passes VersionValue, the timer stops itself and the title appears. Title and version are
 * read from toolkit::App, so they must be set there before this window loads.
 */
#include "figure/frmabout.h"

#include <cmath>

#include "curve/toolkit/app.h"
#include "curve/drawing/fonts.h"
#include "curve/model/numbers.h"

namespace pendara::figure {
namespace {

constexpr drawing::Color kWhite = 0x00FFFFFFu;

toolkit::FormDesign WindowDesign() {
    toolkit::FormDesign d;
    d.caption = "ﾊﾞｰｼﾞｮﾝ情報";
    d.border = toolkit::Border::FixedDialog;
    d.showInTaskbar = false;
    d.startPosition = toolkit::StartPosition::Manual;
    d.left = 2340;
    d.top = 1935;
    d.clientWidth = 5295;
    d.clientHeight = 1830;
    return d;
}

toolkit::PictureDesign IconDesign() {
    toolkit::PictureDesign d;
    d.backColor = kWhite;
    d.showsIcon = true;
    return d;
}

}  // namespace

frmAbout::frmAbout()
    : toolkit::Form(WindowDesign()),
      Timer1(*this, 10, true),
      // It sizes itself to its 32 x 32 picture: the designed 540 twips
      // include a border that is not drawn here.
      picIcon(*this, toolkit::Geometry{240, 240, 480, 480}, IconDesign()),
      lblVersion(*this, "ﾊﾞｰｼﾞｮﾝ", toolkit::Geometry{1050, 840, 3885, 345}, nullptr,
                 drawing::Font{drawing::kProportionalGothic, 15.75, true, true}),
      Shape1(*this, toolkit::Geometry{1020, 240, 4035, 495}, false),
      Shape2(*this, toolkit::Geometry{1020, 240, 15, 495}, true),
      lblTitle(*this, "ｱﾌﾟﾘｹｰｼｮﾝ ﾀｲﾄﾙ", toolkit::Geometry{1080, 300, 4095, 480}, nullptr,
               drawing::Font{drawing::kProportionalGothic, 18}, kWhite, false),
      cmdOK(*this, "OK", toolkit::Geometry{2040, 1320, 1380, 345}) {
    Timer1.Tick = [this] { Timer1_Timer(); };
    cmdOK.Click = [this] { cmdOK_Click(); };
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdOK);
    SetTabOrder({&cmdOK});
    picIcon.SetAccessibleName("Program icon");
    cmdOK.SetToolTip("Closes this window (Enter or Esc)");
}

// Version 1.2.3 gives 1 + 0.2 + 0.03 = 1.23, and a part of 10 or more carries over: 1.10.0 gives
// 2. The result must not be zero, since Timer1_Timer divides by it.
double frmAbout::VersionValue() {
    const toolkit::App::Version v = toolkit::App::GetVersion();
    return v.major + v.minor / 10.0 + v.revision / 100.0;
}

void frmAbout::Form_Load() {
    lblTitle.SetCaption(toolkit::App::Title());
    // The object outlives its window, so the end value of the last showing is still here; without
    // the reset the first tick would already pass the version and stop.
    progressValue = 0;
    Timer1.SetEnabled(true);
}

void frmAbout::Timer1_Timer() {
    progressValue = model::Sum32(progressValue, 0.01);
    // Int(progress · 100) / 100: a sum of 32-bit hundredths lies a little
    // below the exact hundredth on most ticks, so the label lags a tick there.
    const double t = std::floor(progressValue * 100.0) / 100;
    lblVersion.SetCaption("ﾊﾞｰｼﾞｮﾝ " + model::Text32(model::ToSingle(t)));
    // With version 1.23 and progress 0.41 the bar is 4035 / 1.23 * 0.41 = 1345 wide, a third of
    // Shape1.
    Shape2.SetWidth(Shape1.Width() / VersionValue() * progressValue);
    if (progressValue > model::ToSingle(VersionValue())) {
        Timer1.SetEnabled(false);
        lblTitle.SetVisible(true);
    }
}

void frmAbout::cmdOK_Click() { Unload(); }

}  // namespace pendara::figure
