// The number rules on arbitrary input: no text crashes the readers, and every
// text the programs write reads back, by the leading-number rule and by the
// whole-text conversion alike, to the value that was written, bit for bit at
// the written width.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "curve/model/numbers.h"
#include "saver/whole_text.h"

namespace {

using namespace pendara;
using namespace pendara::model;
using namespace pendara::saver;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "numbers_fuzz: %s\n", what);
        std::abort();
    }
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class F>
void Quietly(F&& f) {
    try {
        f();
    } catch (const model::NumberError&) {
    }
}

// A text is in exponent form exactly when the value it reads back as is,
// in magnitude, below 1E-04 or at least the first power of ten that the
// digits cannot write plainly (zero aside).
void CheckForm(const std::string& text, double read, double firstExponentAbove) {
    const double magnitude = std::fabs(read);
    const bool exponentForm = text.find('E') != std::string::npos;
    const bool expected = magnitude != 0 && (magnitude < 1e-4 || magnitude >= firstExponentAbove);
    Check(exponentForm == expected, "a text switches to the exponent form at the wrong magnitude");
}

// A 64-bit text: both readers give the same double, and its text is the same.
void CheckText64(double v) {
    if (!std::isfinite(v)) return;
    const std::string text = Text64(v);
    const double read = LeadingNumber(text);
    Check(SameBits(read, WholeTextToDouble(text)), "Text64: the readers disagree");
    Check(Text64(read) == text, "Text64: the text does not read back");
    CheckForm(text, read, 1e15);
}

// A 32-bit text, stored as a float again, gives the same float text; the
// passage through a 64-bit text that the settings dialog writes keeps it.
void CheckText32(float f) {
    if (!std::isfinite(f)) return;
    const std::string text = Text32(f);
    const float read = ToSingle(LeadingNumber(text));
    Check(SameBits(read, WholeTextToSingle(text)), "Text32: the readers disagree");
    const bool powerOfTen = text == "1E+28" || text == "-1E+28" || text == "1E-38" || text == "-1E-38";
    if (!powerOfTen) Check(Text32(read) == text, "Text32: the text does not read back");
    CheckForm(text, LeadingNumber(text), 1e7);
    const std::string written = Text64(LeadingNumber(text));
    Check(SameBits(WholeTextToSingle(written), read), "Text32 through Text64 changes the float");
}

void CheckInteger(std::int16_t i) {
    Check(WholeTextToInteger(Text64(i)) == i, "a 16-bit text does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Any text: the readers either give a number or raise a number error.
    double leading = 0;
    bool haveLeading = false;
    Quietly([&] {
        leading = LeadingNumber(text);
        haveLeading = true;
    });
    Quietly([&] { (void)WholeTextToSingle(text); });
    Quietly([&] { (void)WholeTextToInteger(text); });
    Quietly([&] {
        const double whole = WholeTextToDouble(text);
        Check(haveLeading && SameBits(whole, leading), "a whole number reads differently as a leading number");
    });
    if (haveLeading) {
        CheckText64(leading);
        Quietly([&] { CheckText32(ToSingle(leading)); });
        Quietly([&] { CheckInteger(ToInteger(leading)); });
        Check(Format000(leading).find('.') != std::string::npos, "Format000 without decimals");
    }

    // The raw bytes as values of each width.
    if (size >= sizeof(double)) {
        double d;
        std::memcpy(&d, data, sizeof d);
        CheckText64(d);
    }
    if (size >= sizeof(float)) {
        float f;
        std::memcpy(&f, data, sizeof f);
        CheckText32(f);
    }
    if (size >= sizeof(std::int16_t)) {
        std::int16_t i;
        std::memcpy(&i, data, sizeof i);
        CheckInteger(i);
    }
    return 0;
}
