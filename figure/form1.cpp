/*
 * Runs the main window, where m and n are typed or filled in from a keypad and the step of θ is
 * chosen from a list. The keypad acts on the box whose index the last focus event stored. The step
 * goes into the shared figure state as soon as it is picked, but m and n only when the drawing
 * button has read both without error. The board, shown modally after that, takes its numbers from
 * the same state.
 */
#include "figure/form1.h"

#include <cmath>

#include "curve/toolkit/app.h"
#include "curve/drawing/fonts.h"
#include "curve/model/lissajous.h"
#include "curve/toolkit/msgbox.h"
#include "curve/model/number_error.h"
#include "curve/model/numbers.h"
#include "figure/board.h"
#include "figure/frmabout.h"
#include "figure/program.h"

namespace pendara::figure {
namespace {

// e as the keypad has always given it.
constexpr double kE = 2.718281828;

// One keypad button: its caption, its position in twips and its hint.
struct Key {
    const char* caption;
    int left, top;
    const char* hint;
};

// A row's position is the button's index in Suuchi and the number that KeypadResult and
// ReadsTheEntry decide by, so moving a row means changing those two as well.
constexpr Key kKeypad[] = {
    {"e", 105, 1485, "Puts e (2.718282) into the entry box last used"},
    {"√2", 1050, 1485, "Puts the square root of 2 (1.414214) into the entry box last used"},
    {"√3", 1995, 1485, "Puts the square root of 3 (1.732051) into the entry box last used"},
    {"√5", 2940, 1485, "Puts the square root of 5 (2.236068) into the entry box last used"},
    {"√π", 105, 1845, "Puts the square root of π (1.772454) into the entry box last used"},
    {"π", 1050, 1845, "Puts π (3.141593) into the entry box last used"},
    {"2π", 1995, 1845, "Puts 2π (6.283185) into the entry box last used"},
    {"黄金比", 2940, 1845, "Puts the golden ratio (1.618034) into the entry box last used"},
    {"10分の1", 105, 2205, "Divides the number in the entry box last used by 10"},
    {"10倍", 1050, 2205, "Multiplies the number in the entry box last used by 10"},
    {"二乗", 1995, 2205, "Squares the number in the entry box last used"},
    {"平方根", 2940, 2205, "Takes the square root of the number in the entry box last used (1 for a negative number)"},
    {"クリア", 105, 2565, "Clear: sets the entry box last used to 1"},
};
// The index of the last row, so the loops over the keypad run up to and including it.
constexpr int kClearKey = 12;

toolkit::FormDesign WindowDesign() {
    toolkit::FormDesign d;
    d.caption = "リサージュ曲線";
    d.border = toolkit::Border::FixedSingle;
    d.startPosition = toolkit::StartPosition::Manual;
    d.left = 5205;
    d.top = 2250;
    d.clientWidth = 3960;
    d.clientHeight = 3360;
    return d;
}

const drawing::Font kLabelFont{drawing::kProportionalGothic, 9.75};

// The keypad's results in 64-bit; v is the number read from the entry box.
double KeypadResult(int index, double v) {
    switch (index) {
    case 0: return kE;
    case 1: return std::sqrt(2.0);
    case 2: return std::sqrt(3.0);
    case 3: return std::sqrt(5.0);
    case 4: return std::sqrt(model::kPi);
    case 5: return model::kPi;
    case 6: return model::kPi * 2;
    // (2.236068 + 1) / 2 = 1.618034.
    case 7: return (std::sqrt(5.0) + 1) / 2;
    case 8: return v / 10;
    case 9: return v * 10;
    case 10: return std::pow(v, 2);
    case 11: return std::sqrt(v);  // NaN below 0: ToSingle refuses it
    default: return 1;             // クリア
    }
}

// Only the keys that calculate with the entry read it. The constants and クリア leave it unread, so
// they work even when the box holds a number that cannot be read.
bool ReadsTheEntry(int index) { return index >= 8 && index <= 11; }

}  // namespace

Form1::Form1()
    : toolkit::Form(WindowDesign()),
      Label3(*this, "Label3", toolkit::Geometry{420, 180, 1695, 375}, nullptr, drawing::Font{drawing::kFixedGothic, 9}),
      Command1(*this, "絵画", toolkit::Geometry{2520, 135, 1275, 870}),
      Label1(*this, "m=", toolkit::Geometry{210, 720, 330, 285}, nullptr, kLabelFont),
      Label2(*this, "n=", toolkit::Geometry{210, 1080, 330, 285}, nullptr, kLabelFont),
      Label4(*this, "精度", toolkit::Geometry{2520, 1125, 435, 195}),
      Combo1(*this, toolkit::Geometry{2940, 1080, 855, 300}),
      Command2(*this, "終了", toolkit::Geometry{120, 3000, 1575, 255}),
      Command3(*this, "バージョン情報", toolkit::Geometry{2040, 3000, 1695, 255}) {
    // Index 0 is the box for m and index 1 the box for n; focusIndex and RejectEntry use the same
    // numbers.
    Text.Add(*this, "5", toolkit::Geometry{525, 720, 1800, 285});
    Text.Add(*this, "6", toolkit::Geometry{525, 1080, 1800, 285});
    for (int i = 0; i <= kClearKey; ++i) {
        const Key& k = kKeypad[i];
        // The clear key spans all four columns: 105 + 3690 = 3795, the right edge of the last
        // column (2940 + 855).
        Suuchi.Add(*this, k.caption, toolkit::Geometry{k.left, k.top, i == kClearKey ? 3690 : 855, 285});
    }

    Text(0).SetLabel(Label1);
    Text(0).SetToolTip("m, the multiplier of θ in x = cos(mθ): type a number or use the keypad");
    Text(1).SetLabel(Label2);
    Text(1).SetToolTip("n, the multiplier of θ in y = sin(nθ): type a number or use the keypad");
    Combo1.SetLabel(Label4);
    Combo1.SetToolTip("Precision: the step of θ between two points, from 最高 (0.005°, the finest) to 最低 (0.5°)");
    Command1.SetToolTip("Draw: opens the drawing board and traces the figure for m and n (Enter)");
    Command2.SetToolTip("Exit: closes the program");
    Command3.SetToolTip("About: shows the program's version");
    for (int i = 0; i <= kClearKey; ++i) Suuchi(i).SetToolTip(kKeypad[i].hint);

    // Each handler captures its own index by value, since all the boxes share one method and all
    // the keys another.
    Text.ForEach([this](int i, toolkit::TextBox& t) { t.GotFocus = [this, i] { Text_GotFocus(i); }; });
    Suuchi.ForEach([this](int i, toolkit::CommandButton& b) { b.Click = [this, i] { Suuchi_Click(i); }; });
    Combo1.Click = [this] { Combo1_Click(); };
    Command1.Click = [this] { Command1_Click(); };
    Command2.Click = [this] { Command2_Click(); };
    Command3.Click = [this] { Command3_Click(); };

    SetDefaultButton(&Command1);
    // The clear key comes right after the list, ahead of the twelve other keys, although it stands
    // below them.
    std::vector<toolkit::Control*> order{&Text(0), &Text(1), &Combo1, &Suuchi(kClearKey)};
    for (int i = 0; i < kClearKey; ++i) order.push_back(&Suuchi(i));
    order.insert(order.end(), {&Command1, &Command2, &Command3});
    SetTabOrder(order);
}

void Form1::Form_Load() {
    keypadValue = 0;
    // Until a box reports the focus, the keypad writes to m.
    focusIndex = 0;
    Label3.SetCaption(model::kParameterLabelText);
    for (const model::Precision& p : model::kPrecisions) Combo1.AddItem(p.label);
    // Must follow the loop above, which adds the entry selected here.
    Combo1.SetText("最低");  // raises Click: the step becomes 0.5
}

void Form1::Form_Unload() { toolkit::App::End(); }

void Form1::Text_GotFocus(int index) { focusIndex = static_cast<std::int16_t>(index); }

// The result is rounded to 32 bits before it is shown, even in the box for m, which can hold a
// 64-bit number. With 4 in the box, 平方根 gives 2 and 10分の1 gives 0.4. With -4, the root is NaN,
// ToSingle throws and the box gets 1.
void Form1::Suuchi_Click(int index) {
    toolkit::TextBox& box = Text(focusIndex);
    try {
        const double v = ReadsTheEntry(index) ? model::LeadingNumber(box.Text()) : 0;
        keypadValue = model::ToSingle(KeypadResult(index, v));
        box.SetText(model::Text32(keypadValue));
    } catch (const model::NumberError&) {
        // Every failure of the keypad, overflow or a root of a negative, gives 1.
        keypadValue = 1;
        box.SetText("1");
    }
}

// The step is written straight into the figure state, where the board's timer reads it at each
// tick.
void Form1::Combo1_Click() { model::SelectPrecision(Combo1.ListIndex(), model::TheFigure().step); }

void Form1::Command1_Click() {
    // A number beyond the range of its field cannot be stored: the board
    // stays closed and the box is offered for correction.
    double m = 0;
    // n is kept in 32 bits and m in 64, so 1e39 fits m but is refused for n.
    float n = 0;
    try {
        m = model::LeadingNumber(Text(0).Text());
    } catch (const model::NumberError&) {
        return RejectEntry(0, "m の値が大きすぎます。");
    }
    try {
        n = model::ToSingle(model::LeadingNumber(Text(1).Text()));
    } catch (const model::NumberError&) {
        return RejectEntry(1, "n の値が大きすぎます。");
    }
    // Stored only after both boxes have been read, so a refused n leaves the old m in place too.
    // The board builds its captions from these values, so they are set before it loads.
    model::TheFigure().m = m;
    model::TheFigure().n = n;
    TheBoard().Load();
    TheBoard().ShowModal();
}

void Form1::Command2_Click() { Unload(); }

void Form1::Command3_Click() {
    TheAbout().Load();
    TheAbout().ShowModal();
}

// The message is modal, so the focus moves to the refused box only once it is closed. The whole
// entry is then selected, and typing replaces it.
void Form1::RejectEntry(int index, const std::string& message) {
    toolkit::MsgBox(message, toolkit::App::Title());
    Text(index).SetFocus();
    Text(index).SelectAll();
}

}  // namespace pendara::figure
