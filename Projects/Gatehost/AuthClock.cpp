/*
 * Gives the system time, or a fixed value while sFixed is set.
 */
#include "Projects/Gatehost/AuthClock.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<bool> sFixed{false};
std::atomic<Engine::Int64> sFixedSeconds{0};
}  // namespace

Engine::Int64 AuthClock::nowSeconds() {
    if (sFixed.load()) return sFixedSeconds.load();
    return static_cast<Engine::Int64>(std::time(nullptr));
}

void AuthClock::fix(Engine::Int64 seconds) {
    // Stored before the flag, so a reader that sees the flag gets this value.
    sFixedSeconds = seconds;
    sFixed = true;
}

void AuthClock::clear() { sFixed = false; }
