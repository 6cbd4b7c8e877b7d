#pragma once

#include "Engine/TimerImpl.h"

namespace Engine {

// Wall clock in ms (gettimeofday) and usleep. Thread safe.
class TimerImplLinux : public TimerImpl {
public:
    UInt64 now() override;
    UInt64 nowMicros() override;
    void sleep(UInt64 ms) override;
    // Wakes at the start of millisecond ms of the wall clock, not a fraction of one later.
    void sleepUntil(UInt64 ms) override;
};

}  // namespace Engine
