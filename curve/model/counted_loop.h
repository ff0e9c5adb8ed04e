#pragma once
// The counted loop "for v = from to to step s": from, to and s are evaluated
// once (by the caller, as the arguments), v starts at from, the body runs
// while v <= to (s >= 0) or v >= to (s < 0), and after each pass v becomes
// v + s, the sum formed in 64-bit and stored at the counter's width.
//
// Two ways out that a plain loop would not have: a pass whose sum leaves the
// counter unchanged (step 0, or a 32-bit counter so large that the step is
// lost in its rounding) ends the loop after that pass, since a loop that can
// no longer advance would otherwise never end; and a sum that no longer fits
// the counter's width ends the loop with the counter at its last value.
// A 16-bit loop whose start lies outside the 16-bit range throws
// NumberError(Overflow) before its first pass, like any store to the counter.

#include <cstdint>

#include "curve/model/number_error.h"
#include "curve/model/numbers.h"

namespace pendara::model {

template <class Body>
void CountedLoop32(float& counter, float from, float to, float step, Body&& body) {
    counter = from;
    while (step >= 0 ? counter <= to : counter >= to) {
        body();
        float next = 0;
        try {
            next = Sum32(counter, step);
        } catch (const model::NumberError&) {
            return;
        }
        if (next == counter)
            return;
        counter = next;
    }
}

template <class Body>
void CountedLoop16(std::int16_t& counter, int from, int to, int step, Body&& body) {
    counter = ToInteger(from);
    while (step >= 0 ? counter <= to : counter >= to) {
        body();
        const std::int64_t next = std::int64_t{counter} + step;
        if (next == counter || next < INT16_MIN || next > INT16_MAX)
            return;
        counter = static_cast<std::int16_t>(next);
    }
}

}  // namespace pendara::model
