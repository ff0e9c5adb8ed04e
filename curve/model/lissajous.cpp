/*
 * Holds the shared figure state and computes curve points, widening θ to 64 bits before any
 * arithmetic and narrowing only y, at the end.
 */
#include "curve/model/lissajous.h"

#include <cmath>
#include <cstddef>

namespace pendara::model {

FigureState& TheFigure() {
    static FigureState figure;
    return figure;
}

PlotPoint FigurePoint(float theta, double m, double n, double cx, double cy, double radius,
                      int ySign) {
    const double a = static_cast<double>(theta) * kAngleFactor;
    const double angleX = a * m;
    const double angleY = a * n;
    const double x = std::isfinite(angleX) ? cx + radius * std::cos(angleX) : cx + radius;
    // With ySign -1, n 1 and θ 90 the sine is about 1, so y is about cy - radius.
    const double y = std::isfinite(angleY) ? cy + ySign * radius * std::sin(angleY) : cy;
    return {x, static_cast<float>(y)};
}

void SelectPrecision(int index, float& step) {
    if (index >= 0 && static_cast<std::size_t>(index) < kPrecisions.size())
        step = kPrecisions[static_cast<std::size_t>(index)].step;
}

const std::string kParameterLabelText = "X = Cos mθ\n\rY = Sin nθ";

}  // namespace pendara::model
