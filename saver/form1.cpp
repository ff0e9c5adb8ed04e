#include "saver/form1.h"

#include <cmath>
#include <limits>

#include "curve/toolkit/app.h"
#include "curve/model/lissajous.h"
#include "curve/model/number_error.h"
#include "curve/model/numbers.h"
#include "saver/period_factor.h"
#include "saver/saver_settings.h"

namespace pendara::saver {
namespace {

// The figure inside the picture: centre (0, 0), radius 1980, y upward.
constexpr float kScaleEdge = 2000;
constexpr float kRadius = 1980;
constexpr drawing::Color kStartPointColor = drawing::RGB(0, 0, 255);
// Shown, not activated, not moved, not resized.
constexpr std::uint32_t kStackingFlags = SWP_SHOWWINDOW + SWP_NOACTIVATE + SWP_NOMOVE + SWP_NOSIZE;

// 255^3, not 256^3: the random colours run from 0 to 16,581,374.
constexpr double kColourRange = 255.0 * 255.0 * 255.0;

// The colour wheel: six ranges of 255 hue steps; the counter wraps only
// after 1549, so 1530..1549 run through the first range once more.
constexpr int kWheel = 1530;
constexpr int kRangeLength = 255;
constexpr float kLastHue = 1549;

constexpr double kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr double kInt16Max = std::numeric_limits<std::int16_t>::max();

// The vertical speed as a number. A stored text that is no number (or none
// that a 64-bit float holds) counts as 0: the square stops moving
// vertically and the saver runs on.
double VerticalSpeed(const SaverSettings& s) {
    try {
        return YsValue(s);
    } catch (const model::NumberError&) {
        return 0;
    }
}

// A new picture position, rounded halves to even. One that would leave the
// 16-bit range stops at its end, and `limited` asks for a bounce there: the
// square turns at the farthest place the position can hold.
std::int16_t Moved(std::int16_t position, double speed, bool& limited) {
    const double next = model::RoundHalfEven(static_cast<double>(position) + speed);
    limited = !(next >= kInt16Min && next <= kInt16Max);
    if (!limited) return static_cast<std::int16_t>(next);
    return next < 0 ? std::numeric_limits<std::int16_t>::min() : std::numeric_limits<std::int16_t>::max();
}

// -Xs; -(-32768) has no 16-bit value, so that speed turns into 32767.
std::int16_t Negated(std::int16_t speed) {
    return speed == std::numeric_limits<std::int16_t>::min() ? std::numeric_limits<std::int16_t>::max()
                                                              : static_cast<std::int16_t>(-speed);
}

// θ + S in 64-bit, stored at 32 bits; false when the sum leaves the float
// range, which ends the cycle (nothing further could be traced).
bool Advanced(float& theta, float step) {
    try {
        theta = model::Sum32(theta, step);
        return true;
    } catch (const model::NumberError&) {
        return false;
    }
}

}  // namespace

Form1::Form1()
    : Form(toolkit::FormDesign{.caption = "Form1",
                          .border = toolkit::Border::None,
                          .showInTaskbar = false,
                          .startPosition = toolkit::StartPosition::SystemDefault,
                          .clientWidth = 8835,
                          .clientHeight = 6885,
                          .backColor = drawing::RGB(0, 0, 0),
                          .foreColor = std::nullopt,
                          .backgroundBySystem = true}) {
    Timer1.Tick = [this] { Timer1_Timer(); };
    Picture1.SetAccessibleName("Lissajous figure");
    Picture1.SetDescription("The figure traced, wiped and traced anew in the black square");
}

void Form1::Form_Load() {
    SaverSettings& s = TheSettings();
    Maximize();
    figureColor = static_cast<std::int32_t>(drawing::RGB(255, 255, 255));
    GetCursorPos(rememberedCursor);
    float m;
    try {
        m = MAsSingle(s);
    } catch (const model::NumberError&) {
        // A 64-bit m beyond the float range: no closed figure; one ordinary period.
        m = std::numeric_limits<float>::infinity();
    }
    periodFactor = PeriodFactor(m, s.N);
    ShowCursor(false);
    SetWindowPos(*this, HWND_TOPMOST, 0, 0, 0, 0, kStackingFlags);
    savedContext = ImmAssociateContext(*this, 0);
}

void Form1::Form_Resize() {
    Picture1.Cls();
    Picture1.Scale(-kScaleEdge, kScaleEdge, kScaleEdge, -kScaleEdge);
    Picture1.PSet(kRadius, 0, kStartPointColor);
    // A window grown smaller (its screen, or the host's window) keeps the
    // square inside it: past the far edge it would turn back on every tick
    // and never come in again.
    const double right = Width() - Picture1.Width(), bottom = Height() - Picture1.Height();
    const bool beyondRight = right >= 0 && pictureLeft > right, beyondBottom = bottom >= 0 && pictureTop > bottom;
    if (beyondRight) pictureLeft = static_cast<std::int16_t>(right);
    if (beyondBottom) pictureTop = static_cast<std::int16_t>(bottom);
    if (beyondRight || beyondBottom) Picture1.Move(pictureLeft, pictureTop);
}

void Form1::Timer1_Timer() {
    SaverSettings& s = TheSettings();
    bool topLimited = false, leftLimited = false;
    pictureTop = Moved(pictureTop, VerticalSpeed(s), topLimited);
    pictureLeft = Moved(pictureLeft, s.Xs, leftLimited);
    Picture1.Move(pictureLeft, pictureTop);

    const bool inRange = Advanced(s.theta, s.S);
    if (!inRange || s.theta >= CycleLength(2)) StartCycle();
    if (s.theta >= CycleLength(1)) figureColor = 0;

    const model::PlotPoint p = model::FigurePoint(s.theta, MValue(s), s.N, 0, 0, kRadius, +1);
    s.lastX = p.x;
    s.lastY = p.y;
    Picture1.LineTo(static_cast<float>(p.x), p.y, static_cast<drawing::Color>(figureColor));

    // The window's own edges: its client area begins at 0 on whichever
    // screen it lies.
    if (Picture1.Top() < 0 || Picture1.Top() + Picture1.Height() > Height() || topLimited)
        s.Ys = -VerticalSpeed(s);
    if (Picture1.Left() < 0 || Picture1.Left() + Picture1.Width() > Width() || leftLimited)
        s.Xs = Negated(s.Xs);

    SetBackgroundFromHue();
    if (hueCounter > kLastHue) hueCounter = 0;
    hueCounter = model::Sum32(hueCounter, s.Hs);
    SetFormBackColor(drawing::RGB(R, G, B));

    GetCursorPos(currentCursor);
    if (currentCursor.x != rememberedCursor.x) Unload();
    rememberedCursor = currentCursor;
}

void Form1::Form_KeyPress(int) { Unload(); }

void Form1::Form_MouseDown(int) { Unload(); }

void Form1::Form_Unload() {
    ShowCursor(true);
    SetWindowPos(*this, HWND_NOTOPMOST, 0, 0, 0, 0, kStackingFlags);
    ImmAssociateContext(*this, savedContext);
    if (TheSettings().preview == 0) toolkit::App::End();
}

// 360 · period factor · cycles degrees, formed in 64-bit, compared at 32.
float Form1::CycleLength(int cycles) const {
    return static_cast<float>(360.0 * static_cast<double>(periodFactor) * cycles);
}

void Form1::StartCycle() {
    SaverSettings& s = TheSettings();
    figureColor = static_cast<std::int32_t>(std::floor(kColourRange * static_cast<double>(Rnd())));
    s.theta = 0;
    Picture1.Cls();
    Picture1.PSet(kRadius, 0, static_cast<drawing::Color>(figureColor));
}

// The background from the counter as the tick found it. The falling
// components run 254..0 (254 - f). A counter below the 32-bit range (only a
// long run with a negative colour speed gets there) is a negative hue like
// any other: no range applies and the colour stays.
void Form1::SetBackgroundFromHue() {
    std::int32_t k;
    try {
        k = model::ToLong(hueCounter);
    } catch (const model::NumberError&) {
        return;
    }
    const int h = k % kWheel;
    const int f = k % kRangeLength;
    if (h >= 0 && h < 255) R = 255, G = static_cast<std::uint8_t>(f), B = 0;
    if (h >= 255 && h < 510) R = static_cast<std::uint8_t>(254 - f), G = 255, B = 0;
    if (h >= 510 && h < 765) R = 0, G = 255, B = static_cast<std::uint8_t>(f);
    if (h >= 765 && h < 1020) R = 0, G = static_cast<std::uint8_t>(254 - f), B = 255;
    if (h >= 1020 && h < 1275) R = static_cast<std::uint8_t>(f), G = 0, B = 255;
    if (h >= 1275) R = 255, G = 0, B = static_cast<std::uint8_t>(254 - f);
}

}  // namespace pendara::saver
