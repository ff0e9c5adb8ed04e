#include "curve/model/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace pendara::model {

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Exponent values are capped while reading: anything beyond this is far
// outside the double range either way, and the cap keeps the sum with the
// digit position from overflowing.
constexpr std::int64_t kExponentCap = 1'000'000'000;

[[noreturn]] void ThrowOverflow(const char* what) {
    throw NumberError(NumberErrorKind::Overflow, what);
}

// Below 1E-04 a text is written in exponent form ("9.9999E-05", but
// "0.00012345"), as the platform's own conversion writes it.
constexpr int kSmallestPlainExponent = -4;

// Text of a finite, nonzero value with at most `digits` significant digits.
// `scientific` holds to_chars' scientific form rounded to those digits:
// "d.ddddde+XX", optionally with a leading "-".
std::string Compose(std::string_view scientific, int digits) {
    std::string out;
    std::size_t i = 0;
    if (scientific[i] == '-') {
        out += '-';
        ++i;
    }
    std::string mantissa;
    for (; scientific[i] != 'e'; ++i) {
        if (scientific[i] != '.')
            mantissa += scientific[i];
    }
    int exponent = 0;
    std::from_chars(scientific.data() + i + 1 + (scientific[i + 1] == '+'),
                    scientific.data() + scientific.size(), exponent);
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();

    if (exponent < kSmallestPlainExponent || exponent >= digits) {
        out += mantissa[0];
        if (mantissa.size() > 1) {
            out += '.';
            out.append(mantissa, 1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += mantissa;
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (mantissa.size() <= whole) {
            out += mantissa;
            out.append(whole - mantissa.size(), '0');
        } else {
            out.append(mantissa, 0, whole);
            out += '.';
            out.append(mantissa, whole);
        }
    }
    return out;
}

template <class T>
std::string ScientificText(T v, int digits) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                      std::chars_format::scientific, digits - 1);
    return std::string(buffer.data(), result.ptr);
}

constexpr const char* kNotANumberText = "Overflow";

}  // namespace

double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    const std::size_t size = text.size();
    while (i < size && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // One pass over the characters: the extent of the number and the decimal
    // position of its first significant digit (to tell overflow from
    // underflow when the conversion reports a value out of range).
    const std::size_t start = i;
    bool anyDigit = false;
    bool seenPoint = false;
    bool seenSignificant = false;
    std::int64_t leadPosition = 0;  // decimal exponent of the first significant digit
    std::int64_t integerDigits = 0;
    std::int64_t leadingFractionZeros = 0;
    for (; i < size; ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            anyDigit = true;
            if (!seenPoint) {
                if (seenSignificant || c != '0') {
                    seenSignificant = true;
                    ++integerDigits;
                }
            } else if (!seenSignificant) {
                if (c == '0') {
                    ++leadingFractionZeros;
                } else {
                    seenSignificant = true;
                }
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return 0.0;
    leadPosition = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);

    std::size_t end = i;
    std::int64_t exponent = 0;
    if (i < size && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        bool exponentNegative = false;
        if (j < size && (text[j] == '+' || text[j] == '-')) {
            exponentNegative = text[j] == '-';
            ++j;
        }
        if (j < size && IsDigit(text[j])) {
            for (; j < size && IsDigit(text[j]); ++j) {
                if (exponent < kExponentCap)
                    exponent = exponent * 10 + (text[j] - '0');
            }
            if (exponentNegative)
                exponent = -exponent;
            end = j;
        }
    }

    double value = 0.0;
    const auto result = std::from_chars(text.data() + start, text.data() + end, value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        if (!seenSignificant || leadPosition + exponent < 0)
            value = 0.0;  // too small for a double: it is 0
        else
            ThrowOverflow("number beyond the 64-bit float range");
    }
    return negative ? -value : value;
}

float ToSingle(double v) {
    if (std::isnan(v))
        ThrowOverflow("not a number");
    const float f = static_cast<float>(v);
    if (std::isinf(f))
        ThrowOverflow("value beyond the 32-bit float range");
    return f;
}

double RoundHalfEven(double v) {
    if (!std::isfinite(v))
        return v;
    const double below = std::floor(v);
    // Exact: for |v| < 2^52 the fraction is representable, beyond it v is whole.
    const double fraction = v - below;
    double r = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        r = below + 1.0;
    return r == 0.0 ? std::copysign(0.0, v) : r;
}

std::int16_t ToInteger(double v) {
    const double r = RoundHalfEven(v);
    if (!(r >= -32768.0 && r <= 32767.0))  // also refuses NaN
        ThrowOverflow("value beyond the 16-bit integer range");
    return static_cast<std::int16_t>(r);
}

std::int32_t ToLong(double v) {
    const double r = RoundHalfEven(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        ThrowOverflow("value beyond the 32-bit integer range");
    return static_cast<std::int32_t>(r);
}

float Sum32(float a, double b) {
    return ToSingle(static_cast<double>(a) + b);
}

std::string Text32(float v) {
    if (!std::isfinite(v))
        return kNotANumberText;
    if (v == 0.0f)
        return "0";
    // The float's own value is rounded, not its widening: the 7 digits of
    // 0.005f are 5.000000e-3, not the 0.00499999988... of the double.
    return Compose(ScientificText(v, 7), 7);
}

std::string Text64(double v) {
    if (!std::isfinite(v))
        return kNotANumberText;
    if (v == 0.0)
        return "0";
    // Above 1.79769313486231E+308 the 15-digit rounding lies beyond the
    // largest double and could not be read back; such values are written
    // with their last digit cut instead of rounded up.
    constexpr double kLargestReadable = 1.79769313486231e308;
    if (std::fabs(v) > kLargestReadable)
        return v < 0 ? "-1.79769313486231E+308" : "1.79769313486231E+308";
    return Compose(ScientificText(v, 15), 15);
}

std::string Format000(double v) {
    if (!std::isfinite(v))
        return kNotANumberText;
    // to_chars rounds the exact binary value correctly; a true tie (a value
    // such as 0.0625) goes to the even digit. A float θ almost never is one.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                      std::chars_format::fixed, 3);
    std::string text(buffer.data(), result.ptr);
    if (text == "-0.000")
        text.erase(0, 1);
    return text;
}

}  // namespace pendara::model
