#pragma once

#include "Engine/Types.h"

namespace Engine {

// Platform side of Engine::Timer. Thread safe.
class TimerImpl {
public:
    TimerImpl() = default;
    virtual ~TimerImpl() = default;

    virtual UInt64 now() { return 0; }
    virtual void sleep(UInt64) {}
    // Until now() reads ms; a clock of its own may sleep the difference.
    virtual void sleepUntil(UInt64 ms) {
        const UInt64 current = now();
        if (ms > current) sleep(ms - current);
    }
};

}  // namespace Engine
