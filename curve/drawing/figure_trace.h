#pragma once
// The figure's curve drawn as a counted loop of LineTo calls draws it, for
// any number of passes: the points of the loop's passes are computed over
// all cores in chunks, and their dots go to the surface as one polyline.
// The dots, the pixels and the last point are those of the loop itself.

#include "curve/drawing/color.h"
#include "curve/model/lissajous.h"
#include "curve/drawing/surface.h"

#include <cstdint>
#include <vector>

namespace pendara::drawing {

struct FigureCurve {
    double m = 0;
    double n = 0;
    double cx = 0;
    double cy = 0;
    double radius = 0;
    int ySign = 1;
};

// For counter = 0 to theta step `step` (CountedLoop32): LineTo the figure
// point at the counter, in colour, within one batch. Returns the last point
// drawn (none when the loop does not run); the counter ends as the loop
// leaves it.
std::optional<model::PlotPoint> TraceFigure(Surface& s, float& counter, float theta, float step, const FigureCurve& curve,
                                     Color colour);

// Tests: the dots TraceFigure computes for `count` passes of that loop from
// pass `from` on, mapped by `map`.
std::vector<DeviceDot> TraceDotsForTesting(float theta, float step, const FigureCurve& curve, const DotMap& map,
                                           std::int64_t from, std::int64_t count);

}  // namespace pendara::drawing
