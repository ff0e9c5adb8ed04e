#pragma once
// The curve model both programs trace: the figure state of the drawing
// program, the angle factor, the figure point, the precision list and the
// text of the parameter label.

#include <array>
#include <string>

namespace pendara::model {

// π as the programs have always used it, not a full-precision constant.
inline constexpr double kPi = 3.141592654;
// Degrees to radians, with that π.
inline constexpr double kAngleFactor = 3.141592654 / 180;

// The drawing program's shared record. The widths are part of the behaviour:
// m is 64-bit, n and the step 32-bit, θ a 32-bit float that grows by the step.
struct FigureState {
    double m = 0;
    float n = 0;
    float step = 0;
    float theta = 0;
    double lastX = 0;
    float lastY = 0;
};

// The drawing program's one instance, all fields 0 at start.
FigureState& TheFigure();

struct PlotPoint {
    double x;
    float y;
};

// The point at angle theta (degrees): x = cx + R·cos(θk·m) in 64-bit,
// y = cy + s·R·sin(θk·n) in 64-bit rounded to 32 bits, θk = θ · kAngleFactor
// formed first. ySign is +1 where y grows upward, -1 where it grows downward.
// A non-finite angle (m or n so large that θk·m overflows) has no meaningful
// cosine; that coordinate then stays at its start value (cx + R, or cy) so
// that no NaN ever reaches a drawing surface.
PlotPoint FigurePoint(float theta, double m, double n, double cx, double cy, double radius,
                      int ySign);

struct Precision {
    const char* label;
    float step;
};

inline constexpr std::array<Precision, 5> kPrecisions{{
    {"最高", 0.005f},
    {"高", 0.01f},
    {"中", 0.05f},
    {"低", 0.1f},
    {"最低", 0.5f},
}};

// Index 0..4 sets step to that entry's step; any other index (-1 when the
// list shows no selection) leaves it as it was.
void SelectPrecision(int index, float& step);

// "X = Cos mθ", LF, CR, "Y = Sin nθ" (UTF-8): a label shows it as two lines.
extern const std::string kParameterLabelText;

}  // namespace pendara::model
