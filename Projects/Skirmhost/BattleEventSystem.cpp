/*
 * Ties the global pointer to the bus's lifetime; the 10 is only a bucket count.
 */
#include "Projects/Skirmhost/BattleEventSystem.h"

BattleEventSystem* BattleEventSystem::mInstance = nullptr;

BattleEventSystem::BattleEventSystem() : mHandlers(10) { mInstance = this; }

BattleEventSystem::~BattleEventSystem() {
    if (mInstance == this) mInstance = nullptr;
}
