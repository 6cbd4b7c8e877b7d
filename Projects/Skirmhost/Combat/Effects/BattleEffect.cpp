/*
 * Supplies the defaults and shared helpers for effect kinds. A kind that overrides nothing starts
 * successfully, does nothing each second and has nothing to undo.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

#include "Engine/ConsoleLogger.h"
#include "Projects/Skirmhost/Combat/BattleEventSystem.h"
#include "Projects/Skirmhost/Combat/BattleRandom.h"

namespace {
constexpr Engine::Int32 kChanceDraws = 100;
}

void BattleEffect::startup(const Desc& desc, const BattleParams::Map&) { mDesc = desc; }

bool BattleEffect::beginEffect(Actor*, EffectDesc&, BattleAttribute&) { return true; }

void BattleEffect::endEffect(Actor*, EffectDesc&) {}

void BattleEffect::update(Actor*, EffectDesc&) {}

bool BattleEffect::passChance(Engine::Int32 percent) {
    // With percent 5 the draws 0 to 5 pass. A negative percent never passes, and 99 or more always
    // does.
    return BattleRandom::draw(kChanceDraws) <= percent;
}

void BattleEffect::listenToCombatEvents(BattleEventHandler* handler) {
    BattleEventSystem* bus = BattleEventSystem::getInstance();
    // Without a bus the kind silently stays deaf, so the bus must be constructed before the
    // effects start up.
    if (bus != nullptr) bus->registerHandler(handler);
}

Engine::Int32 BattleEffect::readPeriod(const BattleParams::Map& params, const Desc& desc) {
    const Engine::Int32 delta = BattleParams::getInt(params, "delta", 1);
    if (delta >= 1) return delta;
    static Engine::ConsoleLogger logger("BattleEffectManager");
    logger.log("Effect %d: delta %d read as 1.", desc.mID, delta);
    return 1;
}
