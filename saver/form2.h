#pragma once
// The settings dialog "設定画面": shows the values of Pendara.ini, previews
// the saver with the values entered, writes all six values on OK and ends
// the program; "キャンセル" ends it without writing.

#include <optional>
#include <string>

#include "curve/controls.h"
#include "curve/fonts.h"
#include "curve/form.h"

namespace pendara {

class Form2 : public tk::Form {
public:
    Form2();

    tk::Frame Frame1{*this, "リサージュ図形設定", tk::Geometry{120, 120, 4395, 1755}};
    tk::Label Label1{*this, "", tk::Geometry{180, 360, 3495, 420}, &Frame1, Font{kFixedGothic, 9}};
    tk::Label Label2{*this, "m=", tk::Geometry{135, 900, 330, 285}, &Frame1, Font{kProportionalGothic, 9.75}};
    tk::TextBox Text1{*this, "", tk::Geometry{450, 900, 1800, 285}, &Frame1};
    tk::Label Label3{*this, "n=", tk::Geometry{180, 1260, 330, 285}, &Frame1, Font{kProportionalGothic, 9.75}};
    tk::TextBox Text2{*this, "", tk::Geometry{450, 1260, 1800, 285}, &Frame1};
    tk::Label Label4{*this, "精度", tk::Geometry{2475, 945, 435, 195}, &Frame1};
    tk::ComboBox Combo1{*this, tk::Geometry{3015, 900, 945, 300}, &Frame1};

    tk::Frame Frame2{*this, "バウンドのスピード設定", tk::Geometry{120, 1980, 4395, 795}};
    tk::Label Label5{*this, "縦方向の早さ", tk::Geometry{180, 360, 1140, 240}, &Frame2};
    tk::TextBox Text3{*this, "", tk::Geometry{1305, 360, 510, 270}, &Frame2};
    tk::Label Label6{*this, "横方向の早さ", tk::Geometry{2115, 360, 1095, 240}, &Frame2};
    tk::TextBox Text4{*this, "", tk::Geometry{3240, 360, 510, 270}, &Frame2};

    tk::Frame Frame3{*this, "背景色の変化のスピード設定", tk::Geometry{120, 2880, 4395, 855}};
    tk::ControlArray<tk::OptionButton> SPD{0};

    tk::CommandButton Command1{*this, "OK", tk::Geometry{120, 3840, 1095, 375}};
    tk::CommandButton Command2{*this, "キャンセル", tk::Geometry{1260, 3840, 1095, 375}};
    tk::CommandButton Command3{*this, "プレビュー", tk::Geometry{3420, 3840, 1095, 375}};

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
        tk::TextBox* box;
        std::string message;
    };
    std::optional<OutOfRange> CheckForPreview();
    std::optional<OutOfRange> CheckForWrite();
    void Refuse(const OutOfRange& problem);
    void ReplaceZeroByOne();
};

}  // namespace pendara
