#pragma once
// The strict conversion of a stored text into a number: the text, blanks
// (spaces, tabs) before and after aside, must be one decimal number as a
// whole: an optional sign, digits with at most one ".", an optional exponent
// (E or e, an optional sign, digits). Nothing else is accepted: no digit
// grouping, no radix prefixes, no "Inf" or "NaN".
// A text that is not such a number, the empty text included, throws
// NumberError(TypeMismatch); a number beyond the target's range throws
// NumberError(Overflow).

#include <cstdint>
#include <string_view>

namespace pendara::saver {

float WholeTextToSingle(std::string_view text);
double WholeTextToDouble(std::string_view text);
// Rounded to the nearest whole number, halves to the even neighbour.
std::int16_t WholeTextToInteger(std::string_view text);

}  // namespace pendara::saver
