#pragma once
// The saver window: borderless over the whole screen, above all windows, the
// cursor hidden and the input method off. A black square bounces across a
// background that runs round the colour wheel; inside it the figure of the
// saver settings is traced in a colour, wiped in black and begun anew in a
// random colour. A key, a mouse button or a sideways mouse movement closes it.

#include <cstdint>

#include "curve/toolkit/controls.h"
#include "curve/toolkit/form.h"
#include "saver/platform.h"

namespace pendara::saver {

class Form1 : public toolkit::Form {
public:
    Form1();

    toolkit::PictureBox Picture1{*this, toolkit::Geometry{960, 360, 6180, 6180},
                            toolkit::PictureDesign{.backColor = drawing::RGB(0, 0, 0),
                                              .foreColor = drawing::kSystemWindowText,
                                              .enabled = false,
                                              .autoRedraw = true}};
    toolkit::Timer Timer1{*this, 20};

    // The window's variables. They outlive the on-screen window, so that a
    // second preview goes on with the picture's place and the background's
    // hue where the first one stopped; the load sets only the figure colour,
    // the remembered cursor, the period factor and the saved context afresh.
    std::int32_t figureColor = 0;
    std::int16_t pictureTop = 0;   // twips
    std::int16_t pictureLeft = 0;  // twips
    InputContext savedContext = 0;
    float periodFactor = 0;
    POINT currentCursor{};
    POINT rememberedCursor{};
    std::uint8_t R = 0, G = 0, B = 0;
    float hueCounter = 0;

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_KeyPress(int ch) override;
    void Form_MouseDown(int button) override;
    void Form_Unload() override;
    void Timer1_Timer();

private:
    float CycleLength(int cycles) const;
    void StartCycle();
    void SetBackgroundFromHue();
};

}  // namespace pendara::saver
