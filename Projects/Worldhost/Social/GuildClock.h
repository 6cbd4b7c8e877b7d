#pragma once

#include <ctime>
#include <functional>

// The calendar clock of the guild features (seconds since the epoch). Main thread only.
// The world sets it to its own calendar clock while it exists, so Worldhost::setWallClock
// moves the guild rules too; without a world it is the wall clock.
namespace GuildClock {

// The clock last set, else the wall clock.
std::time_t now();
// An empty function restores the wall clock.
void set(std::function<std::time_t()> clock);

}  // namespace GuildClock
