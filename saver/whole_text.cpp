#include "saver/whole_text.h"

#include <string>

#include "curve/model/number_error.h"
#include "curve/model/numbers.h"

namespace pendara::saver {

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// True when `text` is exactly one number in the grammar above (no blanks).
bool IsWholeNumber(std::string_view text) {
    std::size_t i = 0;
    const std::size_t size = text.size();
    if (i < size && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool anyDigit = false;
    bool seenPoint = false;
    for (; i < size; ++i) {
        if (IsDigit(text[i]))
            anyDigit = true;
        else if (text[i] == '.' && !seenPoint)
            seenPoint = true;
        else
            break;
    }
    if (!anyDigit)
        return false;
    if (i < size && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < size && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i == size || !IsDigit(text[i]))
            return false;
        while (i < size && IsDigit(text[i]))
            ++i;
    }
    return i == size;
}

// The value of the whole text as a 64-bit float; the digits themselves are
// read by the shared leading-number rule.
double Parse(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    if (!IsWholeNumber(text))
        throw model::NumberError(model::NumberErrorKind::TypeMismatch,
                          "not a number: \"" + std::string(text.substr(0, 64)) + "\"");
    return model::LeadingNumber(text);
}

}  // namespace

float WholeTextToSingle(std::string_view text) { return model::ToSingle(Parse(text)); }

double WholeTextToDouble(std::string_view text) { return Parse(text); }

std::int16_t WholeTextToInteger(std::string_view text) { return model::ToInteger(Parse(text)); }

}  // namespace pendara::saver
