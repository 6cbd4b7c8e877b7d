#pragma once

#include "Engine/Types.h"

// The clock of the world server's frame pacing and of its waits, in milliseconds. The
// server uses its own Engine::Timer unless a clock is given (tests fix time this way).
// Main thread only.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual Engine::UInt64 now() = 0;
    virtual void sleep(Engine::UInt64 ms) = 0;
};
