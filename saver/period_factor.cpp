#include "saver/period_factor.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace pendara::saver {

namespace {

// The subtraction loop takes one pass per subtraction: a few milliseconds for
// pairs such as (1, 16777215). The cap lies far beyond that and only stops
// pairs that would keep it busy for good.
constexpr std::uint32_t kMaxSubtractions = 1u << 26;

// Euclid's algorithm by remainders, which are exact on floats: the true
// largest common measure of the two values, in a few hundred passes at most.
float CommonMeasure(float hi, float lo) {
    while (lo > 0.0f) {
        const float r = std::fmod(hi, lo);
        hi = lo;
        lo = r;
    }
    return hi;
}

float Reciprocal(float measure) {
    const double factor = 1.0 / static_cast<double>(measure);
    return factor > kMaxPeriodFactor ? kMaxPeriodFactor : static_cast<float>(factor);
}

}  // namespace

float PeriodFactor(float a, float b) {
    // Infinite or NaN multipliers draw no figure at all; one ordinary cycle.
    if (!std::isfinite(a) || !std::isfinite(b))
        return 1.0f;
    // cos is even and sin odd: -m draws the same figure and -n its mirror
    // image, both with the same period.
    a = std::fabs(a);
    b = std::fabs(b);
    // m = n = 0 is a single point and any period does; with one of them 0
    // the figure is a segment traced along the other's sine or cosine.
    if (a == 0.0f && b == 0.0f)
        return 1.0f;
    if (a == 0.0f || b == 0.0f)
        return Reciprocal(a == 0.0f ? b : a);

    for (std::uint32_t pass = 0; a != b; ++pass) {
        float& hi = a > b ? a : b;
        const float lo = a > b ? b : a;
        const float next = static_cast<float>(static_cast<double>(hi) - static_cast<double>(lo));
        if (next == hi || pass == kMaxSubtractions) {
            // The smaller value is below half a unit of the larger one's last
            // place (or the loop has run too long): go on with exact remainders.
            return Reciprocal(CommonMeasure(hi, lo));
        }
        hi = next;
    }
    return Reciprocal(a);
}

}  // namespace pendara::saver
