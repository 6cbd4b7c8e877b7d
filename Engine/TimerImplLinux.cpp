#include "Engine/TimerImplLinux.h"

#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace Engine {

UInt64 TimerImplLinux::now() { return nowMicros() / 1000; }

UInt64 TimerImplLinux::nowMicros() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<UInt64>(tv.tv_sec) * 1000000 + static_cast<UInt64>(tv.tv_usec);
}

void TimerImplLinux::sleep(UInt64 ms) {
    // The microsecond count is an unsigned 32-bit number, as the callers expect.
    usleep(static_cast<UInt32>(ms * 1000));
}

void TimerImplLinux::sleepUntil(UInt64 ms) {
    // The wall clock, as now() reads it; a clock set forward past ms ends the sleep.
    timespec until{};
    until.tv_sec = static_cast<time_t>(ms / 1000);
    until.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace Engine
