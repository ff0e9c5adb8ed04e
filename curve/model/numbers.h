#pragma once
// The number rules both programs share: text to number, the widths that a
// value is stored at (with their rounding and overflow), and the texts that
// numbers are shown as. Every window calls these by name; none rounds or
// formats on its own. No function here looks at the C or C++ locale: "." is
// the decimal point everywhere.

#include <cstdint>
#include <string>
#include <string_view>

#include "curve/model/number_error.h"

namespace pendara::model {

// The value of the number a text begins with: blanks (spaces, tabs) skipped,
// an optional sign, digits with at most one ".", an optional exponent (E or e,
// optional sign, digits; an E without digits is not part of the number).
// Reading stops at the first character that cannot continue the number.
// No number gives 0; a number too small for a double gives 0 (of its sign);
// a number beyond the double range throws NumberError(Overflow).
double LeadingNumber(std::string_view text);

// The nearest 32-bit float. Throws NumberError(Overflow) when the rounding
// leaves the float range, for infinities, and for NaN (a NaN only comes from
// a domain error such as the square root of a negative number, which must not
// be stored as a value).
float ToSingle(double v);

// Nearest whole number, halves to the even neighbour (8.5 -> 8, 9.5 -> 10).
// Independent of the floating-point rounding mode. NaN and infinities are
// returned as they are.
double RoundHalfEven(double v);

// Rounded as RoundHalfEven; outside the type's range after rounding, or NaN,
// throws NumberError(Overflow).
std::int16_t ToInteger(double v);
std::int32_t ToLong(double v);

// a + b formed in 64-bit and stored as a 32-bit float (as ToSingle).
float Sum32(float a, double b);

// Shortest decimal text with at most 7 (Text32) or 15 (Text64) significant
// digits: no trailing zeros, no "." for whole values, "-" for negatives, "0"
// for either zero. The exponent form ("1.5E-10", "1E+20": mantissa, E, sign,
// at least two exponent digits) is used when the decimal exponent of the
// rounded value is below -4 or at least the digit count: 0.0001 and
// 0.00012345 are written plainly, 0.00001 as 1E-05, and a value whose
// rounding carries into 1E-04 (9.99999999E-05 at 7 digits) as 0.0001.
// Every text reads back through LeadingNumber: a 64-bit text gives the value
// rounded to 15 digits; a 32-bit text, stored as a float, gives a float with
// the same text, except at 1E+28 and 1E-38 (either sign), where the float
// nearest the power of ten lies just below it and shows as 9.999999E+27 or
// 9.999999E-39. Infinities and NaN, which no stored value can be, give
// "Overflow".
std::string Text32(float v);
std::string Text64(double v);

// The "0.000" format: the exact binary value rounded to three decimals (an
// exact tie goes to the even last digit), no grouping, every integer digit
// written. A value that rounds to zero is written "0.000" without a sign.
// Infinities and NaN give "Overflow".
std::string Format000(double v);

}  // namespace pendara::model
