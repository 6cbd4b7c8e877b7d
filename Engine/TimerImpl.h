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
};

}  // namespace Engine
