#pragma once
// The settings dialog "設定画面": shows the values of Pendara.ini, previews
// the saver with the values entered, writes all six values on OK and ends
// the program; "キャンセル" ends it without writing.

#include <optional>
#include <string>

#include "curve/toolkit/controls.h"
#include "curve/drawing/fonts.h"
#include "curve/toolkit/form.h"

namespace pendara::saver {

class Form2 : public toolkit::Form {
public:
    Form2();

    toolkit::Frame Frame1{*this, "リサージュ図形設定", toolkit::Geometry{120, 120, 4395, 1755}};
    toolkit::Label Label1{*this, "", toolkit::Geometry{180, 360, 3495, 420}, &Frame1, drawing::Font{drawing::kFixedGothic, 9}};
    toolkit::Label Label2{*this, "m=", toolkit::Geometry{135, 900, 330, 285}, &Frame1, drawing::Font{drawing::kProportionalGothic, 9.75}};
    toolkit::TextBox Text1{*this, "", toolkit::Geometry{450, 900, 1800, 285}, &Frame1};
    toolkit::Label Label3{*this, "n=", toolkit::Geometry{180, 1260, 330, 285}, &Frame1, drawing::Font{drawing::kProportionalGothic, 9.75}};
    toolkit::TextBox Text2{*this, "", toolkit::Geometry{450, 1260, 1800, 285}, &Frame1};
    toolkit::Label Label4{*this, "精度", toolkit::Geometry{2475, 945, 435, 195}, &Frame1};
    toolkit::ComboBox Combo1{*this, toolkit::Geometry{3015, 900, 945, 300}, &Frame1};

    toolkit::Frame Frame2{*this, "バウンドのスピード設定", toolkit::Geometry{120, 1980, 4395, 795}};
    toolkit::Label Label5{*this, "縦方向の早さ", toolkit::Geometry{180, 360, 1140, 240}, &Frame2};
    toolkit::TextBox Text3{*this, "", toolkit::Geometry{1305, 360, 510, 270}, &Frame2};
    toolkit::Label Label6{*this, "横方向の早さ", toolkit::Geometry{2115, 360, 1095, 240}, &Frame2};
    toolkit::TextBox Text4{*this, "", toolkit::Geometry{3240, 360, 510, 270}, &Frame2};

    toolkit::Frame Frame3{*this, "背景色の変化のスピード設定", toolkit::Geometry{120, 2880, 4395, 855}};
    toolkit::ControlArray<toolkit::OptionButton> SPD{0};

    toolkit::CommandButton Command1{*this, "OK", toolkit::Geometry{120, 3840, 1095, 375}};
    toolkit::CommandButton Command2{*this, "キャンセル", toolkit::Geometry{1260, 3840, 1095, 375}};
    toolkit::CommandButton Command3{*this, "プレビュー", toolkit::Geometry{3420, 3840, 1095, 375}};

protected:
    void Form_Load() override;
    void Combo1_Click();
    void SPD_Click(int index);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

private:
    // A box whose number the next step cannot hold: the user is told which
    // and the step does nothing.
    struct OutOfRange {
        toolkit::TextBox* box;
        std::string message;
    };
    std::optional<OutOfRange> CheckForPreview();
    std::optional<OutOfRange> CheckForWrite();
    void Refuse(const OutOfRange& problem);
    void ReplaceZeroByOne();
};

}  // namespace pendara::saver
