#pragma once

#include "Engine/Types.h"

// The one source of every random decision of the battle server (hit, critical and damage
// rolls, effect chances, skill-object placement and spawn chances, refresh points). By default
// it is the C library's generator, never seeded, so all battles share one sequence; tests
// install a source of their own to set the draws.
//
// Main thread only, like the battle rules that draw from it.
class BattleRandom {
public:
    virtual ~BattleRandom() = default;

    // The generator's next non-negative value.
    virtual Engine::Int32 next() = 0;

    // The process-wide generator: the installed source, or the C library's generator.
    static BattleRandom& get();
    // Installs `source` (borrowed; it must outlive its installation); null restores the
    // C library's generator.
    static void install(BattleRandom* source);

    // A draw r in 0..n-1: the next value modulo n. `n` must be at least 1.
    static Engine::Int32 draw(Engine::Int32 n);
};
