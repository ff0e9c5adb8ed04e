#pragma once
// The values a 32-bit counted loop (CountedLoop32) gives its counter, as
// runs of equal steps. A 32-bit sum of a counter and a fixed step is the
// same step in every pass while the counter stays in one binade (and, where
// the sum falls half-way between two floats, on the same parity), so a loop
// of millions of passes is a few dozen runs whose values can be formed
// independently: value i of a run is first + i·delta, exact in a float.

#include <cstdint>

namespace pendara::model {

struct CounterRun {
    float first = 0;
    double delta = 0;
    std::int64_t count = 0;
    float At(std::int64_t i) const { return static_cast<float>(first + static_cast<double>(i) * delta); }
};

// The passes of CountedLoop32(counter, from, to, step), run after run.
class CounterRuns {
public:
    CounterRuns(float from, float to, float step);

    // The next run of passes; false once the loop is over.
    bool Next(CounterRun& run);
    // The counter as the loop leaves it (valid once Next has returned false).
    float Final() const { return counter_; }

private:
    bool Runs(float v) const { return step_ >= 0 ? v <= to_ : v >= to_; }
    float counter_;
    float to_;
    float step_;
    bool done_ = false;
};

}  // namespace pendara::model
