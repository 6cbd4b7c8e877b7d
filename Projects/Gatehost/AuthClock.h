#pragma once

#include "Engine/Types.h"

// The wall clock of the verifiers that check a code's age, in whole seconds since the epoch.
// Tests fix it; the program never does. Thread safe.
class AuthClock {
public:
    static Engine::Int64 nowSeconds();
    // Fixes the clock at seconds (tests only); clear() returns to the system clock.
    static void fix(Engine::Int64 seconds);
    static void clear();
};
