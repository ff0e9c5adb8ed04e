/*
 * Lets the user pick one of four print-quality codes and hands it to the printer. Form_Load
 * presses the button that matches the printer's current code, and that press, like one by the
 * user, goes through Option1_Click into chosenQuality. Only OK passes the value on; Cancel just
 * unloads.
 */
#include "figure/gasitu.h"

#include <array>

#include "curve/print/printer.h"

namespace pendara::figure {
namespace {

toolkit::FormDesign WindowDesign() {
    toolkit::FormDesign d;
    d.caption = "画質設定";
    d.border = toolkit::Border::FixedSingle;
    d.startPosition = toolkit::StartPosition::CenterOwner;
    d.clientWidth = 3435;
    d.clientHeight = 1260;
    return d;
}

struct Level {
    const char* caption;
    toolkit::Geometry geometry;
    const char* hint;
};

// Button i stands for the print-quality code -i.
constexpr std::array<Level, 4> kLevels{{
    {"簡易印刷", {1560, 120, 855, 255}, "Draft quality"},
    {"低品位", {2400, 120, 855, 255}, "Low quality"},
    {"中品位", {1560, 360, 855, 255}, "Medium quality"},
    {"高品位", {2400, 360, 855, 255}, "High quality"},
}};

}  // namespace

Gasitu::Gasitu()
    : toolkit::Form(WindowDesign()),
      Label1(*this, "プリンタの画質 ：", toolkit::Geometry{120, 240, 1335, 255}),
      Command1(*this, "OK", toolkit::Geometry{120, 720, 1575, 375}),
      Command2(*this, "キャンセル", toolkit::Geometry{1800, 720, 1455, 375}) {
    // The order of kLevels fixes the codes: Option1 counts from 1, so entry 2, the medium level,
    // becomes button 3 and stands for -3.
    for (std::size_t i = 0; i < kLevels.size(); ++i)
        Option1.Add(*this, kLevels[i].caption, kLevels[i].geometry, nullptr, i == 0);
    Option1.ForEach([this](int i, toolkit::OptionButton& b) { b.Click = [this, i] { Option1_Click(i); }; });
    Command1.Click = [this] { Command1_Click(); };
    Command2.Click = [this] { Command2_Click(); };
    Option1.ForEach([](int i, toolkit::OptionButton& b) { b.SetToolTip(kLevels[static_cast<std::size_t>(i - 1)].hint); });
    Command1.SetToolTip("OK: prints from now on at the quality chosen, and closes");
    Command2.SetToolTip("Cancel: closes and keeps the printer's quality");
    SetTabOrder({&Option1(1), &Option1(2), &Option1(3), &Option1(4), &Command1, &Command2});
}

void Gasitu::Form_Load() {
    // The object keeps its variables between openings. Without this reset, a printer set to a
    // resolution would leave the previous choice here, and OK would apply it unasked.
    chosenQuality = 0;
    const int q = print::ThePrinter().PrintQuality();
    if (q >= -4 && q <= -1) {
        // A printer at -3 gets button 3 pressed, which stores -3 again, so OK without a further
        // press writes back the same code.
        Option1(-q).SetValue(true);  // raises its Click: the level chosen is the printer's
    } else {
        // A resolution in dpi (or no printer) has no button: none is pressed,
        // and OK without a press leaves the printer as it is.
        Option1.ForEach([](int, toolkit::OptionButton& b) { b.SetValue(false); });
    }
}

void Gasitu::Option1_Click(int index) { chosenQuality = static_cast<std::int16_t>(-index); }

void Gasitu::Command1_Click() {
    // Only -4 to -1 reach the printer; 0 means that no level was pressed, and its setting stays.
    if (chosenQuality < 0 && chosenQuality > -5) print::ThePrinter().SetPrintQuality(chosenQuality);
    Unload();
}

void Gasitu::Command2_Click() { Unload(); }

}  // namespace pendara::figure
