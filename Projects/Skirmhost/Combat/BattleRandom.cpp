/*
 * Routes random draws to the installed source, or to std::rand when none is installed.
 */
#include "Projects/Skirmhost/Combat/BattleRandom.h"

#include <cassert>
#include <cstdlib>

namespace {

class StdRandom : public BattleRandom {
public:
    Engine::Int32 next() override { return std::rand(); }
};

StdRandom gStdRandom;
BattleRandom* gSource = nullptr;

}  // namespace

BattleRandom& BattleRandom::get() { return gSource != nullptr ? *gSource : gStdRandom; }

void BattleRandom::install(BattleRandom* source) { gSource = source; }

Engine::Int32 BattleRandom::draw(Engine::Int32 n) {
    assert(n > 0);
    // A negative value from next() would give a negative remainder; 137 with n = 100 gives 37.
    return get().next() % n;
}
