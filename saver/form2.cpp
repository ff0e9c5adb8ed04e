#include "saver/form2.h"

#include <array>
#include <functional>
#include <string_view>

#include "curve/toolkit/app.h"
#include "curve/model/lissajous.h"
#include "curve/toolkit/msgbox.h"
#include "curve/model/number_error.h"
#include "curve/model/numbers.h"
#include "saver/form1.h"
#include "saver/program.h"
#include "saver/saver_settings.h"
#include "saver/whole_text.h"

namespace pendara::saver {
namespace {

// The dialog reads and writes the section under this name; the start-up says "DATA".
constexpr std::string_view kSection = "Data";

// The colour-speed buttons: their texts in the file and the speeds they set.
struct ColourSpeed {
    const char* caption;
    const char* text;
    std::int16_t speed;
    const char* hint;
};
constexpr std::array<ColourSpeed, 4> kColourSpeeds{{
    {"変化なし", "0", 0, "The background keeps its colour"},
    {"遅い", "1", 1, "The background's colour changes slowly"},
    {"普通", "2", 2, "The background's colour changes at a medium pace"},
    {"早い", "6", 6, "The background's colour changes fast"},  // 6, not 3
}};
constexpr int kPressedAtCreation = 2;

constexpr const char* kRange64 = "-1.79769313486231E+308 ～ 1.79769313486231E+308";
constexpr const char* kRange32 = "-3.402823E+38 ～ 3.402823E+38";
constexpr const char* kRange16 = "-32768 ～ 32767";

// The written form of a step: its 32-bit text read back and written as a
// 64-bit text, so that 0.05 is written 0.05, never 0.0500000007450581.
std::string StepText(float step) { return model::Text64(model::LeadingNumber(model::Text32(step))); }

// The 64-bit text of a box's leading number.
std::string Written(const toolkit::TextBox& box) { return model::Text64(model::LeadingNumber(box.Text())); }

std::string OutOfRangeMessage(const char* name, const char* range) {
    return std::string("「") + name + "」の数値が使える範囲を超えています。\n" + range +
           " の数を入れてください。";
}

// Whether `check` runs without a number error.
bool Holds(const std::function<void()>& check) {
    try {
        check();
        return true;
    } catch (const model::NumberError&) {
        return false;
    }
}

}  // namespace

Form2::Form2()
    : Form(toolkit::FormDesign{.caption = "設定画面",
                          .border = toolkit::Border::FixedSingle,
                          .startPosition = toolkit::StartPosition::SystemDefault,
                          .clientWidth = 4635,
                          .clientHeight = 4410,
                          .foreColor = std::nullopt}) {
    for (int i = 0; i < static_cast<int>(kColourSpeeds.size()); ++i)
        SPD.Add(*this, kColourSpeeds[static_cast<std::size_t>(i)].caption,
                toolkit::Geometry{120 + 1020 * i, 300, 915, 375}, &Frame3, i == kPressedAtCreation);
    Combo1.Click = [this] { Combo1_Click(); };
    SPD.ForEach([this](int i, toolkit::OptionButton& b) { b.Click = [this, i] { SPD_Click(i); }; });
    Command1.Click = [this] { Command1_Click(); };
    Command2.Click = [this] { Command2_Click(); };
    Command3.Click = [this] { Command3_Click(); };
    Text1.SetLabel(Label2);
    Text1.SetToolTip("m, the multiplier of θ in x = cos(mθ); 0 or no number becomes 1");
    Text2.SetLabel(Label3);
    Text2.SetToolTip("n, the multiplier of θ in y = sin(nθ); 0 or no number becomes 1");
    Combo1.SetLabel(Label4);
    Combo1.SetToolTip("Precision: the step of θ between two points, from 最高 (0.005°, the finest) to 最低 (0.5°)");
    Text3.SetLabel(Label5);
    Text3.SetToolTip("Vertical speed of the bouncing square: how far it moves each tick");
    Text4.SetLabel(Label6);
    Text4.SetToolTip("Horizontal speed of the bouncing square: how far it moves each tick");
    SPD.ForEach([](int i, toolkit::OptionButton& b) { b.SetToolTip(kColourSpeeds[static_cast<std::size_t>(i)].hint); });
    Command1.SetToolTip("OK: saves the settings and closes (Enter)");
    Command2.SetToolTip("Cancel: closes without saving");
    Command3.SetToolTip("Preview: runs the saver with these values until a key, a click or a move of the mouse");
    SetDefaultButton(&Command1);
    SetTabOrder({&Command1, &Combo1, &Text1, &Text2, &Command2, &Command3, &Text3, &Text4, &SPD(0), &SPD(1),
                 &SPD(2), &SPD(3)});
}

void Form2::Form_Load() {
    Label1.SetCaption(model::kParameterLabelText);
    for (const model::Precision& p : model::kPrecisions) Combo1.AddItem(p.label);
    // Each box shows the text as read, the empty text of a missing key or
    // file included; the saver's starting values live in what the start-up
    // stored, and OK writes 1 for an empty m or n box.
    Text1.SetText(ReadIniValue(kSection, "M"));
    Text2.SetText(ReadIniValue(kSection, "N"));
    Text3.SetText(ReadIniValue(kSection, "Ys"));
    Text4.SetText(ReadIniValue(kSection, "Xs"));

    // Exact text matches only: a stored 0.050 selects nothing.
    const std::string s = ReadIniValue(kSection, "S");
    for (const model::Precision& p : model::kPrecisions) {
        if (s == StepText(p.step)) {
            Combo1.SetText(p.label);
            break;
        }
    }
    const std::string h = ReadIniValue(kSection, "Hs");
    for (std::size_t i = 0; i < kColourSpeeds.size(); ++i) {
        if (h == kColourSpeeds[i].text) {
            SPD(static_cast<int>(i)).SetValue(true);
            break;
        }
    }
    if (const auto problem = IniReadProblem())
        toolkit::MsgBox("設定ファイルを読めませんでした。\n" + IniFilePath() + "\n" + *problem +
                       "\nOK で保存するには、ファイルを読み書きできるようにしてください。",
                   toolkit::App::Title());
}

void Form2::Combo1_Click() { model::SelectPrecision(Combo1.ListIndex(), TheSettings().S); }

void Form2::SPD_Click(int index) { TheSettings().Hs = kColourSpeeds[static_cast<std::size_t>(index)].speed; }

void Form2::Command3_Click() {
    if (const auto problem = CheckForPreview()) return Refuse(*problem);
    SaverSettings& s = TheSettings();
    s.preview = -1;
    ReplaceZeroByOne();
    s.M = model::LeadingNumber(Text1.Text());
    s.N = model::ToSingle(model::LeadingNumber(Text2.Text()));
    s.Ys = model::LeadingNumber(Text3.Text());
    s.Xs = model::ToInteger(model::LeadingNumber(Text4.Text()));
    s.theta = 0;
    TheSaverWindow().Load();
    TheSaverWindow().Show();
}

void Form2::Command1_Click() {
    if (const auto problem = CheckForWrite()) return Refuse(*problem);
    ReplaceZeroByOne();
    const SaverSettings& s = TheSettings();
    const std::string m = Written(Text1), n = Written(Text2), step = StepText(s.S), ys = Written(Text3),
                      xs = Written(Text4), hs = std::to_string(s.Hs);
    // The six writes, in their order, land in the file as one replacement:
    // a kill or a second OK at any moment finds the old file or the new one.
    const std::array<profile::ProfileEntry, 6> values{{
        {"M", m},
        {"N", n},
        {"S", step},
        {"Ys", ys},
        {"Xs", xs},
        {"Hs", hs},
    }};
    if (WriteIniValues(kSection, values) == 0) {
        // The dialog stays open with every value in it, so nothing is lost.
        toolkit::MsgBox("設定ファイルに書き込めませんでした。\n" + LastIniWritePath() + "\n" + LastIniWriteError() +
                       "\nフォルダーとファイルに書き込めるようにしてから、もう一度 OK を押してください。",
                   toolkit::App::Title());
        return;
    }
    toolkit::App::End();
}

void Form2::Command2_Click() { toolkit::App::End(); }

void Form2::ReplaceZeroByOne() {
    for (toolkit::TextBox* box : {&Text1, &Text2})
        if (model::LeadingNumber(box->Text()) == 0) box->SetText("1");
}

// What a preview stores: m as a 64-bit float, n as a 32-bit float, the
// vertical speed as a 64-bit float, the horizontal one as a 16-bit integer.
std::optional<Form2::OutOfRange> Form2::CheckForPreview() {
    struct Rule {
        toolkit::TextBox* box;
        const char* name;
        const char* range;
        std::function<void(double)> store;
    };
    const std::array<Rule, 4> rules{{
        {&Text1, "m", kRange64, [](double) {}},
        {&Text2, "n", kRange32, [](double v) { model::ToSingle(v); }},
        {&Text3, "縦方向の早さ", kRange64, [](double) {}},
        {&Text4, "横方向の早さ", kRange16, [](double v) { model::ToInteger(v); }},
    }};
    for (const Rule& r : rules) {
        const std::string text = r.box->Text();
        if (!Holds([&] { r.store(model::LeadingNumber(text)); })) return OutOfRange{r.box, OutOfRangeMessage(r.name, r.range)};
    }
    return std::nullopt;
}

// What is written must read back at the next start: m and n as 32-bit
// floats, the horizontal speed as a 16-bit integer, the vertical one as a
// 64-bit float (the saver converts it at every tick).
std::optional<Form2::OutOfRange> Form2::CheckForWrite() {
    struct Rule {
        toolkit::TextBox* box;
        const char* name;
        const char* range;
        std::function<void(std::string_view)> readBack;
    };
    const std::array<Rule, 4> rules{{
        {&Text1, "m", kRange32, [](std::string_view t) { WholeTextToSingle(t); }},
        {&Text2, "n", kRange32, [](std::string_view t) { WholeTextToSingle(t); }},
        {&Text3, "縦方向の早さ", kRange64, [](std::string_view t) { WholeTextToDouble(t); }},
        {&Text4, "横方向の早さ", kRange16, [](std::string_view t) { WholeTextToInteger(t); }},
    }};
    for (const Rule& r : rules) {
        const std::string text = r.box->Text();
        if (!Holds([&] { r.readBack(model::Text64(model::LeadingNumber(text))); }))
            return OutOfRange{r.box, OutOfRangeMessage(r.name, r.range)};
    }
    return std::nullopt;
}

void Form2::Refuse(const OutOfRange& problem) {
    toolkit::MsgBox(problem.message, toolkit::App::Title());
    problem.box->SetFocus();
}

}  // namespace pendara::saver
