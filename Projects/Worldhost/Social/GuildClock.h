#pragma once

#include <ctime>
#include <functional>

// The calendar clock of the guild features (seconds since the epoch). Main thread only.
namespace GuildClock {

// The wall clock unless a test set another.
std::time_t now();
// Test seam: an empty function restores the wall clock.
void set(std::function<std::time_t()> clock);

}  // namespace GuildClock
