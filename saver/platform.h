#pragma once
// The few system services the saver window relies on, under the names it
// calls them by: the cursor's display count, the window's place in the
// stacking order, the cursor position, the window's input method and a
// pseudo-random generator. Each goes through one replaceable table, so that
// tests can put fakes in (a cursor they move by hand, a recorder of calls).

#include <cstdint>

namespace pendara::toolkit {
class Form;
}

namespace pendara::saver {

// A point on the screen, in pixels.
struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Where SetWindowPos puts the window in the stacking order.
inline constexpr std::intptr_t HWND_TOPMOST = -1;    // above all ordinary windows, and stays there
inline constexpr std::intptr_t HWND_NOTOPMOST = -2;  // an ordinary window again

inline constexpr std::uint32_t SWP_NOSIZE = 1;
inline constexpr std::uint32_t SWP_NOMOVE = 2;
inline constexpr std::uint32_t SWP_NOACTIVATE = 16;
inline constexpr std::uint32_t SWP_SHOWWINDOW = 64;

// An input-method context: 0 is none (keys reach the window directly).
using InputContext = std::int32_t;
// The context a window has of its own, when its input method is on.
inline constexpr InputContext kWindowInputContext = 1;

// The services themselves. The program uses the real ones; a test installs
// its own with SetPlatformForTesting.
class Platform {
public:
    virtual ~Platform() = default;
    // Lowers (false) or raises (true) the display count and gives the new
    // count; the cursor is hidden while the count is below 0.
    virtual int ShowCursor(bool show) = 0;
    virtual bool SetWindowPos(toolkit::Form& form, std::intptr_t insertAfter, int x, int y, int cx,
                              int cy, std::uint32_t flags) = 0;
    virtual bool GetCursorPos(POINT& point) = 0;
    // Attaches the context to the window and gives the one attached before.
    virtual InputContext ImmAssociateContext(toolkit::Form& form, InputContext context) = 0;
    // The next value r of the generator, 0 <= r < 1.
    virtual float Rnd() = 0;
};

// The real services (in a Wayland session, those of saver/wayland_platform.h).
// Their generator starts from the same state in every run.
Platform& SystemPlatform();
// Tests: the services to use from now on; nullptr goes back to the real ones.
void SetPlatformForTesting(Platform* platform);

int ShowCursor(bool show);
bool SetWindowPos(toolkit::Form& form, std::intptr_t insertAfter, int x, int y, int cx, int cy,
                  std::uint32_t flags);
bool GetCursorPos(POINT& point);
InputContext ImmAssociateContext(toolkit::Form& form, InputContext context);
float Rnd();

// The generator behind Rnd: PCG32 (XSH RR) from a fixed state, never seeded
// from the clock, so that every run draws the same sequence of figure colours.
// Each value has 24 random bits: r = k / 2^24 with 0 <= k < 2^24, exact as a
// 32-bit float and always below 1.
class SaverRandom {
public:
    float Next();

private:
    static constexpr std::uint64_t kMultiplier = 6364136223846793005ull;
    static constexpr std::uint64_t kIncrement = 1442695040888963407ull;
    std::uint64_t state_ = 0x853c49e6748fea9bull;
};

}  // namespace pendara::saver
