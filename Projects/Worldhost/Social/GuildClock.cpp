/*
 * Keeps one replaceable clock function in a function-local static, created on first use, and falls
 * back to std::time while it is empty.
 */
#include "Projects/Worldhost/Social/GuildClock.h"

#include <utility>

namespace {

std::function<std::time_t()>& clockFunction() {
    static std::function<std::time_t()> clock;
    return clock;
}

}  // namespace

namespace GuildClock {

std::time_t now() { return clockFunction() ? clockFunction()() : std::time(nullptr); }

void set(std::function<std::time_t()> clock) { clockFunction() = std::move(clock); }

}  // namespace GuildClock
