#pragma once

#include <ctime>
#include <memory>

#include "Engine/Types.h"

namespace Engine {

class TimerImpl;

// Millisecond wall clock and sleep. Thread safe.
class Timer {
public:
    Timer();
    // Test seam: a clock of the caller's making; null means the wall clock.
    explicit Timer(std::unique_ptr<TimerImpl> impl);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Milliseconds since the Unix epoch.
    UInt64 now();
    // now() with the part of its millisecond that has passed, in microseconds.
    UInt64 nowMicros();
    // Blocks the calling thread for ms milliseconds.
    void sleep(UInt64 ms);
    // Blocks the calling thread until now() reads ms (returns at once when it already does).
    void sleepUntil(UInt64 ms);

private:
    std::unique_ptr<TimerImpl> mImpl;
};

// The local calendar time of a second since the epoch, as localtime_r gives it. Each thread
// works it out once a second: the time zone's rules cost more than the log line that asks.
const std::tm& localTimeOf(std::time_t second);
// The same as "YYYY-MM-DD HH:MM:SS", the time stamp of the log records.
const char* localTimeText(std::time_t second);

}  // namespace Engine
