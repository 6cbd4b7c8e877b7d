#pragma once

#include <functional>

#include "Engine/Types.h"

// The world's one source of random draws: attribute rolls, special ids, reward and combine
// draws. A uniform generator seeded once at start-up; tests replace it with a source of
// their own. Main thread only.
class WorldRandom {
public:
    // A number in low..high (both included); low <= high.
    typedef std::function<Engine::Int32(Engine::Int32 low, Engine::Int32 high)> Source;

    WorldRandom() = delete;

    // A draw in low..high (both included); low when high < low.
    static Engine::Int32 draw(Engine::Int32 low, Engine::Int32 high);
    // Restarts the uniform generator from seed and drops any replacement source.
    static void seed(Engine::UInt32 seed);
    // A seed that differs between runs (start-up passes it to seed()).
    static Engine::UInt32 freshSeed();
    // Replaces the generator; an empty source goes back to the uniform one.
    static void setSource(Source source);
};
