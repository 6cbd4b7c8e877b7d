#pragma once

#include "Engine/Types.h"

namespace Engine {

// Platform side of Engine::Timer. Thread safe.
class TimerImpl {
public:
    TimerImpl() = default;
    virtual ~TimerImpl() = default;

    virtual UInt64 now() { return 0; }
    // now() in microseconds; a clock of whole milliseconds has no part of one.
    virtual UInt64 nowMicros() { return now() * 1000; }
    virtual void sleep(UInt64) {}
    // Until now() reads ms; a clock of its own may sleep the difference.
    virtual void sleepUntil(UInt64 ms) {
        const UInt64 current = now();
        if (ms > current) sleep(ms - current);
    }
};

}  // namespace Engine
