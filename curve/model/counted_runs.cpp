#include "curve/model/counted_runs.h"

#include <cmath>

#include "curve/model/number_error.h"
#include "curve/model/numbers.h"

namespace pendara::model {
namespace {

// The sum as the loop forms it, or nothing where the loop would stop on it.
bool NextValue(float v, float step, float& next) {
    try {
        next = Sum32(v, step);
    } catch (const model::NumberError&) {
        return false;
    }
    return next != v;
}

}  // namespace

CounterRuns::CounterRuns(float from, float to, float step) : counter_(from), to_(to), step_(step) {}

bool CounterRuns::Next(CounterRun& run) {
    if (done_ || !Runs(counter_)) {
        done_ = true;
        return false;
    }
    const float v = counter_;
    float n1 = 0;
    if (!NextValue(v, step_, n1)) {
        done_ = true;  // this pass is the last; the counter keeps its value
        run = CounterRun{v, 0, 1};
        return true;
    }
    run = CounterRun{v, static_cast<double>(n1) - v, 1};
    counter_ = n1;
    // A run of equal steps needs a positive counter and step, and the next
    // two sums inside the counter's binade, two float spacings clear of its
    // top (there the spacing doubles). Two equal steps in a row show that
    // the step no longer depends on the counter's parity.
    if (!(v > 0 && step_ > 0 && std::isnormal(v))) return true;
    int exponent = 0;
    std::frexp(v, &exponent);  // v in [2^(exponent-1), 2^exponent)
    const double top = std::ldexp(1.0, exponent);
    const double spacing = std::ldexp(1.0, exponent - 24);
    const double limit = top - 2 * spacing;
    float n2 = 0;
    if (!(n1 < limit) || !NextValue(n1, step_, n2) || !(n2 < limit)) return true;
    const double d = run.delta;
    if (static_cast<double>(n2) - n1 != d) return true;
    // Passes j = 0, 1, ... with v + j·d still run (<= to) and their sums
    // v + (j+1)·d still below the limit.
    const double byTo = std::floor((static_cast<double>(to_) - v) / d);
    const double byLimit = std::floor((limit - v) / d) - 1;
    double passes = std::min(byTo, byLimit) + 1;
    if (passes < 1) passes = 1;
    // floor() of a quotient may land one off: settle on the exact bound.
    auto value = [&](double j) { return static_cast<double>(v) + j * d; };
    while (passes > 1 && !(value(passes - 1) <= to_ && value(passes) < limit)) passes -= 1;
    while (value(passes) <= to_ && value(passes + 1) < limit) passes += 1;
    run.count = static_cast<std::int64_t>(passes);
    counter_ = static_cast<float>(value(passes));
    return true;
}

}  // namespace pendara::model
