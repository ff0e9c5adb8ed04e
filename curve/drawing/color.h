#pragma once
// A 24-bit colour with red in the low byte, green in the middle byte and blue
// in the high byte (&H00BBGGRR&).

#include <cstdint>

namespace pendara::drawing {

using Color = std::uint32_t;

constexpr Color RGB(int r, int g, int b) {
    return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Color c) { return c & 0xFF; }
constexpr int GreenOf(Color c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(Color c) { return (c >> 16) & 0xFF; }

// The system colours &H80000005& (window background) and &H80000008&
// (window text). A surface resolves them when it draws.
constexpr Color kSystemWindow = 0x80000005u;
constexpr Color kSystemWindowText = 0x80000008u;
constexpr bool IsSystemColor(Color c) { return (c & 0x80000000u) != 0; }

}  // namespace pendara::drawing
