#include "figure/frmabout.h"

#include <cmath>

#include "curve/app.h"
#include "curve/fonts.h"
#include "curve/numbers.h"

namespace pendara::figure {
namespace {

constexpr Color kWhite = 0x00FFFFFFu;

tk::FormDesign WindowDesign() {
    tk::FormDesign d;
    d.caption = "ﾊﾞｰｼﾞｮﾝ情報";
    d.border = tk::Border::FixedDialog;
    d.showInTaskbar = false;
    d.startPosition = tk::StartPosition::Manual;
    d.left = 2340;
    d.top = 1935;
    d.clientWidth = 5295;
    d.clientHeight = 1830;
    return d;
}

tk::PictureDesign IconDesign() {
    tk::PictureDesign d;
    d.backColor = kWhite;
    d.showsIcon = true;
    return d;
}

}  // namespace

frmAbout::frmAbout()
    : tk::Form(WindowDesign()),
      Timer1(*this, 10, true),
      // It sizes itself to its 32 x 32 picture: the designed 540 twips
      // include a border that is not drawn here.
      picIcon(*this, tk::Geometry{240, 240, 480, 480}, IconDesign()),
      lblVersion(*this, "ﾊﾞｰｼﾞｮﾝ", tk::Geometry{1050, 840, 3885, 345}, nullptr,
                 Font{kProportionalGothic, 15.75, true, true}),
      Shape1(*this, tk::Geometry{1020, 240, 4035, 495}, false),
      Shape2(*this, tk::Geometry{1020, 240, 15, 495}, true),
      lblTitle(*this, "ｱﾌﾟﾘｹｰｼｮﾝ ﾀｲﾄﾙ", tk::Geometry{1080, 300, 4095, 480}, nullptr,
               Font{kProportionalGothic, 18}, kWhite, false),
      cmdOK(*this, "OK", tk::Geometry{2040, 1320, 1380, 345}) {
    Timer1.Tick = [this] { Timer1_Timer(); };
    cmdOK.Click = [this] { cmdOK_Click(); };
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdOK);
    SetTabOrder({&cmdOK});
}

double frmAbout::VersionValue() {
    const tk::App::Version v = tk::App::GetVersion();
    return v.major + v.minor / 10.0 + v.revision / 100.0;
}

void frmAbout::Form_Load() {
    lblTitle.SetCaption(tk::App::Title());
    progressValue = 0;
    Timer1.SetEnabled(true);
}

void frmAbout::Timer1_Timer() {
    progressValue = Sum32(progressValue, 0.01);
    // Int(progress · 100) / 100: a sum of 32-bit hundredths lies a little
    // below the exact hundredth on most ticks, so the label lags a tick there.
    const double t = std::floor(progressValue * 100.0) / 100;
    lblVersion.SetCaption("ﾊﾞｰｼﾞｮﾝ " + Text32(ToSingle(t)));
    Shape2.SetWidth(Shape1.Width() / VersionValue() * progressValue);
    if (progressValue > ToSingle(VersionValue())) {
        Timer1.SetEnabled(false);
        lblTitle.SetVisible(true);
    }
}

void frmAbout::cmdOK_Click() { Unload(); }

}  // namespace pendara::figure
