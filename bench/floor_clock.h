#pragma once
// The tick of the floor clients: a fixed period on the monotonic clock,
// ticks that fall behind skipped rather than caught up (as a toolkit's
// timer does), and the X connection drained of events between ticks.
#include <xcb/xcb.h>

#include <cstdlib>
#include <ctime>

namespace floorclient {

class Clock {
public:
    explicit Clock(long periodNs) : period_(periodNs) { clock_gettime(CLOCK_MONOTONIC, &next_); }

    // Sleeps until the next tick is due.
    void wait() {
        advance();
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (Before(next_, now)) next_ = now;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next_, nullptr);
    }

private:
    static bool Before(const timespec& a, const timespec& b) {
        return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
    }
    void advance() {
        next_.tv_nsec += period_;
        while (next_.tv_nsec >= 1000000000L) {
            next_.tv_nsec -= 1000000000L;
            ++next_.tv_sec;
        }
    }
    long period_;
    timespec next_{};
};

// Reads whatever events have come (exposures, mapping); false once the
// connection has gone.
inline bool Drain(xcb_connection_t* c) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
    return !xcb_connection_has_error(c);
}

}  // namespace floorclient
