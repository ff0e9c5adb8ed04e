#pragma once

namespace pendara::saver {

// The factor by which the figure of the multipliers a and b closes after
// 360 * factor degrees: 1 / (the largest number of which both are whole
// multiples), found by repeated subtraction. Always a finite positive value
// no larger than kMaxPeriodFactor, for every pair of floats.
float PeriodFactor(float a, float b);

// The largest factor given: 720 times it still fits a 32-bit float.
inline constexpr float kMaxPeriodFactor = 0x1p118f;

}  // namespace pendara::saver
