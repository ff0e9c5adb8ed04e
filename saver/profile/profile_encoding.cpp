/*
 * Turns a file's raw bytes into text tagged with its encoding, and that pair back into bytes.
 * DecodeProfile picks the encoding from the leading mark and strips it, and EncodeProfile puts the
 * mark back, so the tag has to stay with the text in between. UTF-16 passes through UTF-8, written
 * by AppendUtf8 and taken apart by NextCodePoint, and both let lone surrogates through on that
 * path. For UTF-16 files, FitsProfileEncoding runs the same parser in its strict form.
 */
#include "saver/profile/profile_encoding.h"

#include <cstdint>

namespace pendara::profile {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool IsHighSurrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Picks the shortest form by range: 0x20AC is below 0x10000 and becomes E2 82 AC. Surrogate codes
// are not refused, so 0xD800 becomes ED A0 80; DecodeUtf16 depends on this for unpaired units.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The next code point of UTF-8 text at `pos` (surrogate codes accepted when
// `surrogates` is set); false at a byte that starts no sequence.
bool NextCodePoint(std::string_view s, std::size_t& pos, std::uint32_t& cp, bool surrogates) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Needs pos < s.size(), which the loop conditions of both callers ensure.
    const unsigned char lead = byte(pos);
    std::size_t length;
    std::uint32_t min;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this length; the check after the loop uses it
        // to refuse longer spellings.
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return false;
    }
    // On every failure pos stays where it was, so the caller decides how far to skip; cp may
    // already hold a partial value.
    if (pos + length > s.size())
        return false;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // C0 80, for example, decodes to 0, which is below the minimum 0x80 for two bytes, and is
    // refused. Accepting it would give one character two spellings, and encoding could not restore
    // the bytes.
    if (cp < min || cp > 0x10FFFF || (!surrogates && cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    pos += length;
    return true;
}

ProfileText DecodeUtf16(std::string_view body, ProfileEncoding encoding) {
    const bool little = encoding == ProfileEncoding::Utf16LittleEndian;
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(body[2 * i]);
        const auto b = static_cast<unsigned char>(body[2 * i + 1]);
        return static_cast<std::uint32_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    ProfileText out{encoding, {}, {}};
    const std::size_t units = body.size() / 2;
    out.text.reserve(body.size());
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t u = unit(i);
        // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The bound on i + 1
        // keeps a high surrogate in last place from reading past the body.
        if (IsHighSurrogate(u) && i + 1 < units && IsLowSurrogate(unit(i + 1))) {
            AppendUtf8(out.text, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out.text, u);  // an unpaired surrogate keeps its code
        }
    }
    // Half a unit cannot be decoded, so the byte travels beside the text and EncodeUtf16 appends
    // it last.
    if (body.size() % 2)
        out.oddByte.assign(1, body.back());
    return out;
}

std::string EncodeUtf16(const ProfileText& t) {
    const bool little = t.encoding == ProfileEncoding::Utf16LittleEndian;
    std::string out(little ? kUtf16LeMark : kUtf16BeMark);
    // Each byte of text yields at most two bytes of UTF-16; the 3 covers the two-byte mark and a
    // possible odd byte.
    out.reserve(2 * t.text.size() + 3);
    const auto put = [&](std::uint32_t u) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += little ? lo : hi;
        out += little ? hi : lo;
    };
    for (std::size_t pos = 0; pos < t.text.size();) {
        std::uint32_t cp;
        if (!NextCodePoint(t.text, pos, cp, true)) {
            // Only text that FitsProfileEncoding reaches here; a stray byte
            // becomes the replacement character rather than nothing.
            cp = 0xFFFD;
            ++pos;
        }
        // Undoes the pairing in DecodeUtf16: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
        // give D83D and whose low ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    out += t.oddByte;
    return out;
}

}  // namespace

ProfileText DecodeProfile(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark))
        return {ProfileEncoding::Utf8WithMark, std::string(bytes.substr(kUtf8Mark.size())), {}};
    if (bytes.starts_with(kUtf16LeMark))
        return DecodeUtf16(bytes.substr(2), ProfileEncoding::Utf16LittleEndian);
    if (bytes.starts_with(kUtf16BeMark))
        return DecodeUtf16(bytes.substr(2), ProfileEncoding::Utf16BigEndian);
    return {ProfileEncoding::Bytes, std::string(bytes), {}};
}

std::string EncodeProfile(const ProfileText& t) {
    switch (t.encoding) {
    case ProfileEncoding::Bytes:
        return t.text;
    case ProfileEncoding::Utf8WithMark:
        return std::string(kUtf8Mark) + t.text;
    case ProfileEncoding::Utf16LittleEndian:
    case ProfileEncoding::Utf16BigEndian:
        return EncodeUtf16(t);
    }
    return t.text;
}

bool FitsProfileEncoding(std::string_view s, ProfileEncoding encoding) {
    if (encoding == ProfileEncoding::Bytes || encoding == ProfileEncoding::Utf8WithMark)
        return true;
    for (std::size_t pos = 0; pos < s.size();) {
        std::uint32_t cp;
        // Stricter than the encoder: surrogate codes are refused here, although text decoded from
        // a file may hold them. Empty text fits.
        if (!NextCodePoint(s, pos, cp, false))
            return false;
    }
    return true;
}

}  // namespace pendara::profile
