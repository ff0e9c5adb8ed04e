// The number rules: reading a text's leading number, storing at a width,
// rounding to integers, the 7- and 15-digit texts, the "0.000" format and the
// counted loop, with the sequences of the programs that depend on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "curve/model/counted_loop.h"
#include "curve/model/lissajous.h"
#include "curve/model/numbers.h"

namespace pendara::model {
namespace {

// Runs f and gives the kind of NumberError it threw, or nothing.
template <class F>
std::optional<model::NumberErrorKind> ErrorOf(F&& f) {
    // Only NumberError is caught. An exception of another type leaves the helper and fails the
    // test as unexpected.
    try {
        f();
    } catch (const model::NumberError& e) {
        return e.kind();
    }
    // An empty optional equals no error kind, so a call that should have thrown and did not fails
    // the comparison at the caller.
    return std::nullopt;
}

// ---------------------------------------------------------------- LeadingNumber

struct LeadingRow {
    const char* name;
    std::string text;
    double expected;
};

TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
    // The exponent counts only if a digit follows it, so "1e" and "1e+" read as 1. The range is
    // judged on digits and exponent together: in the long fraction the 1 stands at decimal place
    // 400, and e400 brings it back to exactly 1, though 1e-400 alone reads as 0.
    const std::vector<LeadingRow> rows = {
        {"digits-then-letters", "6abc", 6},
        {"letters-only", "abc", 0},
        {"empty", "", 0},
        {"blank-then-number", " 2.5", 2.5},
        {"tabs-and-spaces", "\t \t7", 7},
        {"exponent", "1e3", 1000},
        {"upper-exponent", "1E3", 1000},
        {"signed-exponent", "25E-1", 2.5},
        {"plus-exponent", "2e+2", 200},
        {"point-first", ".5", 0.5},
        {"sign-only", "-", 0},
        {"point-only", ".", 0},
        {"sign-and-point", "-.", 0},
        {"negative", "-8.5", -8.5},
        {"plus-sign", "+3", 3},
        {"negative-point-first", "  -.5e1x", -5},
        {"e-without-digits", "1e", 1},
        {"e-and-sign-without-digits", "1e+", 1},
        {"e-then-letter", "4Ex", 4},
        {"second-point-stops", "2.5.3", 2.5},
        {"trailing-point", "5.", 5},
        {"comma-is-no-decimal-point", "1,5", 1},
        {"blank-inside-stops", "1 2", 1},
        {"sign-then-blank", "- 3", 0},
        {"exponent-letter-first", "e5", 0},
        {"full-width-digit", "\xEF\xBC\x91", 0},
        {"leading-zeros", "000123", 123},
        {"seven-digits", "1.414214", 1.414214},
        {"fifteen-digits", "1234567.89123457", 1234567.89123457},
        {"largest-double", "1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"smallest-subnormal", "4.94065645841247E-324", std::numeric_limits<double>::denorm_min()},
        {"below-the-range-is-zero", "1e-400", 0},
        {"negative-below-the-range", "-1e-400", -0.0},
        {"long-fraction-scaled-up", "0." + std::string(399, '0') + "1e400", 1},
        {"long-integer-scaled-down", "1" + std::string(400, '0') + "e-400", 1},
        {"long-zero", std::string(500, '0') + "e999999", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const double v = model::LeadingNumber(row.text);
        EXPECT_EQ(v, row.expected);
        // -0.0 and 0.0 compare equal, so the sign bit needs its own check. It separates "-1e-400",
        // which keeps its minus sign, from "-", which has no number and gives plain 0.
        EXPECT_EQ(std::signbit(v), std::signbit(row.expected));
    }
}

TEST(LeadingNumber, NumberBeyondTheDoubleRangeIsAnOverflow) {
    // The largest double is about 1.7976931348623157e308, so a final 9 in place of the 7 already
    // rounds out of range. So does that value rounded to 15 digits, which is why the Text64 table
    // expects a last digit of 1, not 2. Text after the number does not hide the overflow.
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"1e400", "1e400"},
        {"negative", "-1e400"},
        {"just-above-the-largest", "1.7976931348623159e308"},
        {"fifteen-digit-rounding-of-largest", "1.79769313486232E+308"},
        {"huge-exponent", "1e99999999999999999999999"},
        {"long-integer", std::string(400, '9')},
        {"after-blanks", "  5e309abc"},
    };
    for (const auto& [name, text] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf([&] { model::LeadingNumber(text); }), model::NumberErrorKind::Overflow);
    }
}

// ------------------------------------------------------------ ToSingle, Sum32

struct SingleRow {
    const char* name;
    double input;
    std::optional<float> expected;  // nothing: Overflow
};

TEST(ToSingle, RoundsToTheNearestFloatOrOverflows) {
    constexpr float kMax = std::numeric_limits<float>::max();
    // Halfway between FLT_MAX and the next power of two: from here on the
    // rounding gives infinity.
    const double overflowThreshold = double{kMax} + std::ldexp(1.0, 103);
    // FLT_MAX is 2^128 - 2^104, so adding 2^103 lands on the tie that rounds up to 2^128, while
    // the next double below it still rounds down to FLT_MAX. NaN, here also as the root of -4,
    // reports the same Overflow as a value that is too large.
    const std::vector<SingleRow> rows = {
        {"tenth", 0.1, 0.1f},
        {"step-0.005", 0.005, 0.004999999888241291f},
        {"zero", 0.0, 0.0f},
        {"largest-float", double{kMax}, kMax},
        {"just-above-largest-still-rounds-down", std::nextafter(overflowThreshold, 0.0), kMax},
        {"rounding-threshold", overflowThreshold, std::nullopt},
        {"negative-threshold", -overflowThreshold, std::nullopt},
        {"1e20-squared", 1e20 * 1e20, std::nullopt},
        {"minus-1e40", -1e40, std::nullopt},
        {"tiny-becomes-zero", 1e-50, 0.0f},
        {"infinity", std::numeric_limits<double>::infinity(), std::nullopt},
        {"square-root-of-minus-4", std::sqrt(-4.0), std::nullopt},
        {"nan", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.expected) {
            EXPECT_EQ(model::ToSingle(row.input), *row.expected);
        } else {
            EXPECT_EQ(ErrorOf([&] { model::ToSingle(row.input); }), model::NumberErrorKind::Overflow);
        }
    }
}

TEST(Sum32, AddsIn64BitAndStoresAtFloatWidth) {
    // 0.01 as a double added to 0.01f: the 64-bit sum is then rounded once.
    EXPECT_EQ(model::Sum32(0.01f, 0.01), static_cast<float>(double{0.01f} + 0.01));
    EXPECT_EQ(model::Sum32(0.5f, 0.5f), 1.0f);
    // A step far below half an ulp of the counter is lost.
    EXPECT_EQ(model::Sum32(131072.0f, 0.005f), 131072.0f);
    // 4e38 is an ordinary double but lies above FLT_MAX, about 3.4e38: the overflow comes from
    // storing the sum, not from adding.
    EXPECT_EQ(ErrorOf([] { model::Sum32(3e38f, 1e38); }), model::NumberErrorKind::Overflow);
}

// ---------------------------------------------- RoundHalfEven, ToInteger, ToLong

struct IntegerRow {
    const char* name;
    double input;
    // 32 bits wide because the rows serve both ToInteger and ToLong.
    std::optional<std::int32_t> expected;  // nothing: Overflow
};

TEST(ToInteger, RoundsHalvesToEvenWithin16Bits) {
    // The limits apply to the rounded value, which makes the two ends differ. 32767.5 is a tie
    // that goes to the even 32768 and overflows; -32768.5 is a tie that goes to the even -32768
    // and still fits.
    const std::vector<IntegerRow> rows = {
        {"8.5", 8.5, 8},
        {"9.5", 9.5, 10},
        {"-2.5", -2.5, -2},
        {"0.5", 0.5, 0},
        {"1.5", 1.5, 2},
        {"-0.5", -0.5, 0},
        {"-1.5", -1.5, -2},
        {"just-above-half", 2.5000000000000004, 3},
        {"just-below-half", 2.4999999999999996, 2},
        {"largest", 32767, 32767},
        {"32767.4", 32767.4, 32767},
        {"32767.5", 32767.5, std::nullopt},
        {"smallest", -32768, -32768},
        {"-32768.5", -32768.5, -32768},
        {"-32768.6", -32768.6, std::nullopt},
        {"40000", 40000, std::nullopt},
        {"nan", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"infinity", -std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.expected) {
            EXPECT_EQ(model::ToInteger(row.input), *row.expected);
        } else {
            EXPECT_EQ(ErrorOf([&] { model::ToInteger(row.input); }), model::NumberErrorKind::Overflow);
        }
    }
}

TEST(ToLong, RoundsHalvesToEvenWithin32Bits) {
    // The same asymmetry at 32 bits: 2147483647.5 rounds to 2147483648 and overflows,
    // -2147483648.5 rounds to the smallest value and fits. 40000, which ToInteger refuses, is
    // ordinary here.
    const std::vector<IntegerRow> rows = {
        {"8.5", 8.5, 8},
        {"-9.5", -9.5, -10},
        {"40000", 40000, 40000},
        {"largest", 2147483647.0, 2147483647},
        {"2147483647.5", 2147483647.5, std::nullopt},
        {"-2147483648.5", -2147483648.5, INT32_MIN},
        {"-2147483649", -2147483649.0, std::nullopt},
        {"nan", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.expected) {
            EXPECT_EQ(model::ToLong(row.input), *row.expected);
        } else {
            EXPECT_EQ(ErrorOf([&] { model::ToLong(row.input); }), model::NumberErrorKind::Overflow);
        }
    }
}

TEST(RoundHalfEven, LeavesWholeAndHugeValuesAlone) {
    // From 2^52 on, every double is a whole number, so there is nothing to round. An odd value is
    // the telling case, because a stray step to the even neighbour would show.
    EXPECT_EQ(model::RoundHalfEven(4503599627370497.0), 4503599627370497.0);  // 2^52 + 1, odd
    EXPECT_EQ(model::RoundHalfEven(1e300), 1e300);
    EXPECT_EQ(model::RoundHalfEven(-7.0), -7.0);
    // 2^52 - 0.5 lies halfway between the odd 2^52 - 1 and the even 2^52, and goes up to the even
    // one.
    EXPECT_EQ(model::RoundHalfEven(4503599627370495.5), 4503599627370496.0);  // largest tie
    // NaN passes through here; ToInteger and ToLong are the ones that turn it into an Overflow.
    EXPECT_TRUE(std::isnan(model::RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

// --------------------------------------------------------------- Text32, Text64

struct Text32Row {
    const char* name;
    float value;
    const char* expected;
};

TEST(Text32, ShortestFormWithSevenDigits) {
    const float root2 = std::sqrt(2.0f);
    // Up to seven integer digits are written plainly, so 9999999 stays as it is and 12345678
    // becomes 1.234568E+07. The exponent has a sign and at least two digits, and zero has no minus
    // sign. Infinity and NaN give the text "Overflow" and do not throw.
    const std::vector<Text32Row> rows = {
        {"step-0.005", 0.005f, "0.005"},
        {"pi", static_cast<float>(3.141592654), "3.141593"},
        {"root-2", root2, "1.414214"},
        {"tenth", 0.1f, "0.1"},
        {"half", 0.5f, "0.5"},
        {"one", 1.0f, "1"},
        {"five", 5.0f, "5"},
        {"negative", -8.5f, "-8.5"},
        {"zero", 0.0f, "0"},
        {"negative-zero", -0.0f, "0"},
        {"seven-integer-digits", 1234567.0f, "1234567"},
        {"largest-plain", 9999999.0f, "9999999"},
        {"eight-integer-digits", 12345678.0f, "1.234568E+07"},
        {"2^24-1", 16777215.0f, "1.677722E+07"},
        {"1e20", 1e20f, "1E+20"},
        {"1.5e-10", 1.5e-10f, "1.5E-10"},
        {"negative-small", -1.5e-10f, "-1.5E-10"},
        {"0.0001", 0.0001f, "0.0001"},
        {"0.00001", 0.00001f, "1E-05"},
        {"1.234567e-5", 1.234567e-5f, "1.234567E-05"},
        {"rounds-up-to-1e-5", 9.9999999e-6f, "1E-05"},
        {"1e-6", 1e-6f, "1E-06"},
        {"fraction", 123.456f, "123.456"},
        {"largest-float", std::numeric_limits<float>::max(), "3.402823E+38"},
        {"smallest-subnormal", std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        {"infinity", std::numeric_limits<float>::infinity(), "Overflow"},
        {"nan", std::numeric_limits<float>::quiet_NaN(), "Overflow"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(model::Text32(row.value), row.expected);
    }
}

struct Text64Row {
    const char* name;
    double value;
    const char* expected;
};

TEST(Text64, ShortestFormWithFifteenDigits) {
    // Fifteen digits hide the binary error of 0.1 + 0.2, which is 0.30000000000000004 at
    // seventeen. The form is chosen after rounding: 999999999999999.9 rounds to 10^15, which has
    // sixteen integer digits, and so becomes 1E+15. The largest double ends in 231 rather than the
    // nearer 232, because 232 would overflow when read back.
    const std::vector<Text64Row> rows = {
        {"five", 5, "5"},
        {"tenth", 0.1, "0.1"},
        {"two-and-a-half", 2.5, "2.5"},
        {"0.05", 0.05, "0.05"},
        {"sum-of-tenths", 0.1 + 0.2, "0.3"},
        {"negative", -8.5, "-8.5"},
        {"negative-zero", -0.0, "0"},
        {"fifteen-digits", 1234567.891234567, "1234567.89123457"},
        {"widened-step-0.005", double{0.005f}, "0.00499999988824129"},
        {"fifteen-integer-digits", 123456789012345.0, "123456789012345"},
        {"1e15", 1e15, "1E+15"},
        {"rounds-up-to-1e15", 999999999999999.9, "1E+15"},
        {"1e100", 1e100, "1E+100"},
        {"1e-100", -1e-100, "-1E-100"},
        {"0.00001", 0.00001, "1E-05"},
        {"1e-6", 1e-6, "1E-06"},
        {"largest-double", std::numeric_limits<double>::max(), "1.79769313486231E+308"},
        {"negative-largest", -std::numeric_limits<double>::max(), "-1.79769313486231E+308"},
        {"smallest-subnormal", std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {"infinity", -std::numeric_limits<double>::infinity(), "Overflow"},
        {"nan", std::numeric_limits<double>::quiet_NaN(), "Overflow"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(model::Text64(row.value), row.expected);
    }
}

// Below 1E-04 both widths write the exponent form; a rounding that carries
// into the next decade decides by the rounded value, at each width's digits.
TEST(TextOfNumbers, SmallMagnitudesSwitchToTheExponentFormBelow1E04) {
    struct Row {
        const char* name;
        double value;
        const char* text32;
        const char* text64;
    };
    // 9.99999999e-5 has nine nines. At seven digits it carries up to 1.000000E-04 and takes the
    // plain form, while at fifteen digits it is kept whole and stays below the limit. The plain
    // form is not cut to a fixed number of decimals: 0.00012345 keeps all its digits.
    const std::vector<Row> rows = {
        {"1e-4", 1e-4, "0.0001", "0.0001"},
        {"0.00012345", 0.00012345, "0.00012345", "0.00012345"},
        {"9.9999e-5", 9.9999e-5, "9.9999E-05", "9.9999E-05"},
        {"1e-5", 1e-5, "1E-05", "1E-05"},
        {"1.5e-10", 1.5e-10, "1.5E-10", "1.5E-10"},
        {"seven-digit-rounding-carries-up", 9.99999999e-5, "0.0001", "9.99999999E-05"},
        {"fifteen-digit-rounding-carries-up", 9.99999999999999999e-5, "0.0001", "0.0001"},
        {"just-below-with-all-digits", 9.999999e-5, "9.999999E-05", "9.999999E-05"},
        {"0.00010000001", 0.00010000001, "0.0001", "0.00010000001"},
    };
    for (const auto& row : rows) {
        // Each row also runs negated, with the minus put before the same text: the choice of form
        // depends on the magnitude alone.
        for (const int sign : {+1, -1}) {
            SCOPED_TRACE(std::string(row.name) + (sign < 0 ? " negative" : ""));
            const std::string minus = sign < 0 ? "-" : "";
            EXPECT_EQ(model::Text32(static_cast<float>(sign * row.value)), minus + row.text32);
            EXPECT_EQ(model::Text64(sign * row.value), minus + row.text64);
        }
    }
}

// Every text reads back: the 15-digit text gives back the value rounded to
// 15 digits, and a float's 7-digit text gives a float with the same text.
TEST(Text64, EveryTextReadsBackToItsRoundedValue) {
    // The fixed seed gives the same sequence on every run, so a failing value can be reproduced.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns spread the values over all the exponents, subnormals included, where
        // uniformly drawn numbers would almost all be large. Patterns that are infinity or NaN are
        // skipped, since their text is no number.
        const double d = std::bit_cast<double>(random());
        if (!std::isfinite(d))
            continue;
        const std::string text = model::Text64(d);
        double back = 0;
        // Reading back must not overflow even for values next to the largest double, where
        // rounding the text upwards would leave the range.
        ASSERT_NO_THROW(back = model::LeadingNumber(text)) << text;
        // Subnormals hold fewer than 15 digits; only their error is bounded.
        if (std::fabs(d) >= std::numeric_limits<double>::min()) {
            ASSERT_EQ(model::Text64(back), text);
            // Rounding to 15 digits moves a value by at most half a unit of the last digit, 5e-15
            // of it when the leading digits are near 1. The remaining 0.2e-15 covers the rounding
            // to a double on reading back.
            ASSERT_LE(std::fabs(back - d), 5.2e-15 * std::fabs(d)) << text;
        } else {
            // Subnormals have a fixed spacing, so one such unit is allowed on top of the relative
            // bound.
            ASSERT_LE(std::fabs(back - d),
                      5.2e-15 * std::fabs(d) + std::numeric_limits<double>::denorm_min())
                << text;
        }
    }
}

// Where the 7-digit rounding of a float is a power of ten, the float nearest
// that power can lie below it, in the decade whose seventh digit is ten times
// finer, and so have a text of its own. Among all 2^32 floats (checked once,
// exhaustively) this happens for 16, whose texts are these; their read-back
// text then stays put.
const std::vector<std::string> kDecadeEdgeTexts = {"1E+28", "-1E+28", "1E-38", "-1E-38"};

TEST(Text32, AtAPowerOfTenTheReadBackMayShowTheDecadeBelow) {
    // The texts of these three are 1E+28, -1E+28 and 1E-38. The float nearest to each power is a
    // different, smaller one, so reading the text back does not return the float it came from.
    for (float f : {0x1.027e74p+93f, -0x1.027e76p+93f, 0x1.b38fcp-127f}) {
        SCOPED_TRACE(model::Text32(f));
        const float back = model::ToSingle(model::LeadingNumber(model::Text32(f)));
        EXPECT_LT(std::fabs(back), std::fabs(f));
        // Nine characters reach the E in a positive text but only the seventh digit in a negative
        // one, because of the sign. The exponent is left out of the comparison either way.
        EXPECT_EQ(model::Text32(back).substr(0, 9), std::signbit(f) ? "-9.999999" : "9.999999E");
        // A second round trip changes nothing: the text moves once, into the decade below, and
        // then stays.
        EXPECT_EQ(model::Text32(model::ToSingle(model::LeadingNumber(model::Text32(back)))), model::Text32(back));
    }
}

TEST(Text32, EveryTextReadsBackToTheSameText) {
    std::mt19937 random(20240611);
    // ASSERT macros return from the function they stand in, which must be void. In this lambda a
    // failure leaves only the current value's check, and the loops go on with the next.
    auto check = [](float f) {
        if (!std::isfinite(f))
            return;
        const std::string text = model::Text32(f);
        float back = 0;
        ASSERT_NO_THROW(back = model::ToSingle(model::LeadingNumber(text))) << text;
        // The decade-edge texts are excused from giving the same text again, but not from reading
        // back without overflow or from the error bound below.
        if (std::find(kDecadeEdgeTexts.begin(), kDecadeEdgeTexts.end(), text) ==
            kDecadeEdgeTexts.end()) {
            ASSERT_EQ(model::Text32(back), text);
        }
        // Half a unit of the seventh digit is at most 5e-7 of the value, and rounding the text
        // back to a float adds up to 2^-24, about 0.6e-7: 5.6e-7 together. Subnormals are left out
        // because their spacing is absolute, so a relative bound does not hold.
        if (std::fabs(f) >= std::numeric_limits<float>::min()) {
            ASSERT_LE(std::fabs(double{back} - f), 5.7e-7 * std::fabs(f)) << text;
        }
    };
    for (int i = 0; i < 200000; ++i)
        check(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    // A dense sweep around 1, where the texts of the programs mostly lie.
    const auto low = std::bit_cast<std::uint32_t>(0.5f);
    const auto high = std::bit_cast<std::uint32_t>(2.0f);
    // The bit patterns of positive floats ascend with their values, so counting through the
    // integers walks from 0.5 up to 2. That range holds 2^24 floats; a stride of 97 tests about
    // 173,000 of them, and being odd it varies the lowest bits too.
    for (std::uint32_t bits = low; bits < high; bits += 97)
        check(std::bit_cast<float>(bits));
}

// ------------------------------------------------------------------ Format000

TEST(Format000, ThreeDecimalsNoGrouping) {
    // Ties are judged on the exact binary value. 0.0625 and 0.1875 are true ties and go to the
    // even digit, 0.062 and 0.188; 0.0005 is stored slightly above its decimal and goes up. The
    // sign is dropped when the rounded result is zero, and 1e20 is written in full, where Text64
    // would use an exponent.
    const std::vector<Text64Row> rows = {
        {"half", 0.5, "0.500"},
        {"full-turn", 360, "360.000"},
        {"negative", -1.25, "-1.250"},
        {"zero", 0, "0.000"},
        {"negative-zero", -0.0, "0.000"},
        {"rounds-to-zero-without-sign", -0.0001, "0.000"},
        {"float-step-sum", double{model::Sum32(model::Sum32(0.005f, 0.005f), 0.005f)}, "0.015"},
        {"widened-0.07f", double{0.07f}, "0.070"},
        {"above-a-binary-tie", 0.0005, "0.001"},
        {"exact-tie-to-even-down", 0.0625, "0.062"},
        {"exact-tie-to-even-up", 0.1875, "0.188"},
        {"stuck-theta", 131072, "131072.000"},
        {"thousands-not-grouped", 1234567.5, "1234567.500"},
        {"1e20-in-full", 1e20, "100000000000000000000.000"},
        {"infinity", std::numeric_limits<double>::infinity(), "Overflow"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(model::Format000(row.value), row.expected);
    }
}

// ---------------------------------------------------------------- the keypad

// A keypad press: the result computed in 64-bit, stored as a float, shown as
// its 7-digit text; any error is what the keypad turns into 1.
struct KeypadRow {
    const char* name;
    // A function rather than a value, because LeadingNumber("1e400") throws: the call has to
    // happen inside the try below, not while the table is being built.
    std::function<double()> result;
    std::optional<std::string> text;  // nothing: the press fails
};

TEST(KeypadArithmetic, ResultsStoredAsFloatsAndShownWithSevenDigits) {
    // The square starts from the shown text, not from the root itself: 1.414214 squared is
    // 2.0000012, shown as 2.000001. 1e20 squared is a valid double and fails only when stored as a
    // float; the root of -4 is NaN and fails at the same place.
    const std::vector<KeypadRow> rows = {
        {"e", [] { return 2.718281828; }, "2.718282"},
        {"root-2", [] { return std::sqrt(2.0); }, "1.414214"},
        {"root-3", [] { return std::sqrt(3.0); }, "1.732051"},
        {"root-5", [] { return std::sqrt(5.0); }, "2.236068"},
        {"root-pi", [] { return std::sqrt(model::kPi); }, "1.772454"},
        {"pi", [] { return model::kPi; }, "3.141593"},
        {"two-pi", [] { return model::kPi * 2; }, "6.283185"},
        {"golden-ratio", [] { return (std::sqrt(5.0) + 1) / 2; }, "1.618034"},
        {"clear", [] { return 1.0; }, "1"},
        {"square-of-text-1.414214", [] { return std::pow(model::LeadingNumber("1.414214"), 2); },
         "2.000001"},
        {"square-of-1e20", [] { return std::pow(model::LeadingNumber("1e20"), 2); }, std::nullopt},
        {"root-of-minus-4", [] { return std::sqrt(model::LeadingNumber("-4")); }, std::nullopt},
        {"ten-times-abc", [] { return model::LeadingNumber("abc") * 10; }, "0"},
        {"tenth-of-5", [] { return model::LeadingNumber("5") / 10; }, "0.5"},
        {"ten-times-1e400", [] { return model::LeadingNumber("1e400") * 10; }, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Stays empty if the press throws, so the one comparison at the end covers both outcomes:
        // a missing error and an unexpected one both fail it.
        std::optional<std::string> shown;
        try {
            shown = model::Text32(model::ToSingle(row.result()));
        } catch (const model::NumberError& e) {
            EXPECT_EQ(e.kind(), model::NumberErrorKind::Overflow);
        }
        EXPECT_EQ(shown, row.text);
    }
}

// ----------------------------------------------------------- the about box

// The about box adds 0.01 to a float progress value per tick and labels it
// with floor(p * 100) / 100; the float sums lie just below the hundredths,
// which decides what each tick shows and when the count of 1.46 stops.
TEST(AboutBoxCount, FloatSumsDecideTheLabelsAndTheLastTick) {
    struct Shown {
        int tick;
        const char* label;
    };
    // At tick 1 the sum is 0.01f, about 0.0099999998, so the floor gives 0. Later sums fall on
    // either side of their hundredth, which makes the labels jump from 0.03 to 0.05 and show 0.07
    // twice.
    const std::vector<Shown> expected = {
        {1, "0"},      {2, "0.01"},   {3, "0.02"},   {4, "0.03"},   {5, "0.05"},
        {7, "0.07"},   {8, "0.07"},   {13, "0.12"},  {14, "0.14"},  {31, "0.31"},
        {32, "0.31"},  {146, "1.45"}, {147, "1.46"},
    };
    const double version = 1 + 4 / 10.0 + 6 / 100.0;
    const float limit = model::ToSingle(version);

    // One empty entry at index 0 lets labels[tick] be used with ticks that count from 1.
    std::vector<std::string> labels(1);
    float progress = 0;
    int lastTick = 0;
    // lastTick also serves as the running flag, as 0 is no valid tick. The cap of 1000 ends the
    // test if the sum never passes the limit.
    for (int tick = 1; tick <= 1000 && lastTick == 0; ++tick) {
        progress = model::Sum32(progress, 0.01);
        // The product has to be formed in double. 0.01f · 100 is 0.99999998, whose floor is 0, but
        // at float width it would round to 1 and the first label would be 0.01.
        const double t = std::floor(double{progress} * 100) / 100;
        labels.push_back(model::Text32(model::ToSingle(t)));
        // The sum at tick 146 is still just below 1.46, as its label 1.45 shows, so it takes one
        // more tick to pass the limit.
        if (progress > limit)
            lastTick = tick;
    }
    EXPECT_EQ(lastTick, 147);
    EXPECT_GT(progress, 1.469f);  // the bar ends a little wider than its frame
    EXPECT_LT(progress, 1.47f);
    for (const auto& row : expected) {
        SCOPED_TRACE(row.tick);
        // Stops before an index past the end if the count finished earlier than expected.
        ASSERT_LT(static_cast<std::size_t>(row.tick), labels.size());
        EXPECT_EQ(labels[row.tick], row.label);
    }
    for (const char* never : {"0.04", "0.13"})
        EXPECT_EQ(std::count(labels.begin(), labels.end(), never), 0) << never;
    // From tick 32 on the sums stay below their hundredth without exception, so each label is one
    // behind: tick 32 shows 0.31, tick 147 shows 1.46.
    for (int tick = 32; tick < static_cast<int>(labels.size()); ++tick)
        EXPECT_EQ(labels[tick], model::Text32(model::ToSingle((tick - 1) / 100.0))) << "tick " << tick;
}

// --------------------------------------------------------------- counted loop

struct LoopRow {
    const char* name;
    float from, to, step;
    std::vector<float> passes;  // the counter at each pass
    // Usually one step past the last pass, but equal to the last pass when the next sum cannot be
    // stored or does not move the counter.
    float after;                // the counter once the loop has ended
};

std::vector<float> Range(float from, float to, float step) {
    std::vector<float> values;
    // Plain repeated addition, exact for the whole-number grids it is used with. The step must not
    // be 0, as v would not move.
    for (float v = from; step > 0 ? v <= to : v >= to; v += step)
        values.push_back(v);
    return values;
}

TEST(CountedLoop32, RunsWhileTheCounterHasNotPassedTheEnd) {
    // The vertical grid makes its last pass at 1400 and leaves 1500 in the counter. A step of 0
    // counts as upwards: from 3 to 10 it runs one pass and ends because the counter did not move,
    // from 3 to 1 it runs none. In the last row 3e38 + 1e38 fits no float, and the loop ends
    // quietly with the counter at 3e38.
    const std::vector<LoopRow> rows = {
        {"board-vertical-grid", -1000, 1400, 100, Range(-1000, 1400, 100), 1500},
        {"board-horizontal-grid", -1400, 1000, 100, Range(-1400, 1000, 100), 1100},
        {"printer-grid", 0, 4800, 200, Range(0, 4800, 200), 5000},
        {"downwards", 10, 1, -3, {10, 7, 4, 1}, -2},
        {"empty", 1, 0, 1, {}, 1},
        {"empty-downwards", 0, 1, -1, {}, 0},
        {"single-pass-at-zero-end", 0, 0, 0.5f, {0}, 0.5f},
        {"step-0-ends-after-one-pass", 3, 10, 0, {3}, 3},
        {"step-0-empty", 3, 1, 0, {}, 3},
        {"sum-overflow-ends", 3e38f, std::numeric_limits<float>::max(), 1e38f, {3e38f}, 3e38f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A value found in no row, so the empty loops prove that the start is stored even when no
        // pass runs.
        float counter = -12345;
        std::vector<float> seen;
        model::CountedLoop32(counter, row.from, row.to, row.step, [&] { seen.push_back(counter); });
        EXPECT_EQ(seen, row.passes);
        EXPECT_EQ(counter, row.after);
    }
    // Checks the helper itself: 2400 / 100 + 1 grid lines. An empty Range would otherwise ask for
    // an empty loop.
    EXPECT_EQ(Range(-1000, 1400, 100).size(), 25u);
}

// The print preview redraws the figure with a loop from 0 to θ by the step:
// its counter must repeat the board's float sums and end exactly at θ.
TEST(CountedLoop32, RepeatsTheBoardsSumsUpToTheta) {
    for (const auto& precision : model::kPrecisions) {
        // With 0 ticks θ is 0, and the loop from 0 to 0 must still make one pass, for the starting
        // point.
        for (int ticks : {0, 1, 720, 20000}) {
            SCOPED_TRACE(std::string(precision.label) + " ticks " + std::to_string(ticks));
            std::vector<float> board;
            float theta = 0;
            for (int i = 0; i < ticks; ++i) {
                board.push_back(theta);
                // Each value carries the float rounding of all the sums before it. A counter
                // formed as index times step would drift away from this, and the loop could then
                // stop one pass short of θ or run past it.
                theta = model::Sum32(theta, precision.step);
            }
            board.push_back(theta);  // the point the board draws on its next tick

            float counter = 0;
            std::vector<float> loop;
            model::CountedLoop32(counter, 0, theta, precision.step, [&] { loop.push_back(counter); });
            // Compared exactly, without a tolerance: the same points in the same number, the last
            // of them θ itself.
            EXPECT_EQ(loop, board);
        }
    }
}

TEST(CountedLoop32, EndsWhenTheStepNoLongerChangesTheCounter) {
    // From 131000 the step 0.005 rounds up to 1/128 per pass until the counter
    // reaches 131072, where it is lost in the rounding.
    float counter = 0;
    long passes = 0;
    model::CountedLoop32(counter, 131000, 200000, 0.005f, [&] { ++passes; });
    EXPECT_EQ(counter, 131072.0f);
    // The distance of 72 is covered in steps of 1/128, which makes 9216 passes, and one more runs
    // at 131072 itself. From there floats are 1/64 apart, so adding 0.005 gives 131072 again and
    // the loop ends far short of 200000.
    EXPECT_EQ(passes, 72 * 128 + 1);
}

struct Loop16Row {
    const char* name;
    int from, to, step;
    std::vector<int> passes;
    // Held as int, like the passes, so that a 16-bit counter is compared with plain numbers.
    int after;
};

TEST(CountedLoop16, RunsWhileTheCounterHasNotPassedTheEnd) {
    // Up to 32767 the next value, 32768, does not fit 16 bits, so the loop ends with the counter
    // still on its last pass instead of one step past it. The downward row shows the same at
    // -32768.
    const std::vector<Loop16Row> rows = {
        {"upwards", 1, 4, 1, {1, 2, 3, 4}, 5},
        {"downwards", 5, 1, -2, {5, 3, 1}, -1},
        {"empty", 2, 1, 1, {}, 2},
        {"step-0-ends", 7, 9, 0, {7}, 7},
        {"to-the-largest-without-overflow", 32765, 32767, 1, {32765, 32766, 32767}, 32767},
        {"to-the-smallest-without-overflow", -32767, -32768, -1, {-32767, -32768}, -32768},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // No row expects 99, so the "empty" row shows that the start value was stored.
        std::int16_t counter = 99;
        std::vector<int> seen;
        model::CountedLoop16(counter, row.from, row.to, row.step, [&] { seen.push_back(counter); });
        EXPECT_EQ(seen, row.passes);
        EXPECT_EQ(counter, row.after);
    }
    std::int16_t counter = 0;
    // A start outside 16 bits is an error, unlike a step that would leave the range, which merely
    // ends the loop.
    EXPECT_EQ(ErrorOf([&] { model::CountedLoop16(counter, 40000, 40001, 1, [] {}); }),
              model::NumberErrorKind::Overflow);
}

}  // namespace
}  // namespace pendara::model
