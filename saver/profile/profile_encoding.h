#pragma once
// How a profile file's bytes become the text the reader and writer work on,
// and back. A file starting with a UTF-8 byte-order mark is read without the
// mark and written with it; a UTF-16 file with its mark (either byte order)
// is read as UTF-8 text and written in UTF-16 again, in its byte order.
// Every other file is its bytes as they are. Decoding and encoding again
// give the same bytes back for any file, valid or not.

#include <string>
#include <string_view>

namespace pendara::profile {

enum class ProfileEncoding { Bytes, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian };

struct ProfileText {
    ProfileEncoding encoding = ProfileEncoding::Bytes;
    // For UTF-16: UTF-8, where an unpaired surrogate takes the three bytes
    // its code would have, so that it comes back as it was.
    std::string text;
    std::string oddByte;  // a UTF-16 file of an odd length: its last byte
};

ProfileText DecodeProfile(std::string_view bytes);
std::string EncodeProfile(const ProfileText& text);

// Whether `s` can go into a file of that encoding: anything into a file of
// bytes, valid UTF-8 into the others.
bool FitsProfileEncoding(std::string_view s, ProfileEncoding encoding);

}  // namespace pendara::profile
