#include "curve/toolkit/thread_stacks.h"

#include <pthread.h>

#include <cstddef>

namespace pendara::toolkit {
namespace {

// Enough for Qt's helpers, D-Bus and libcups, with room to spare.
constexpr std::size_t kThreadStack = 1024 * 1024;

}  // namespace

void UseSmallThreadStacks() {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    if (pthread_attr_setstacksize(&attributes, kThreadStack) == 0) pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

}  // namespace pendara::toolkit
