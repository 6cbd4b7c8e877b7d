/*
 * Supplies the defaults for effects: startup keeps the description that derived classes read from
 * mDesc, an effect may begin, and its updates and end do nothing.
 */
#include "Projects/Skirmhost/BattleEffect.h"

#include "Projects/Skirmhost/BattleRandom.h"

namespace {
constexpr Engine::Int32 kChanceDraws = 100;
}

void BattleEffect::startup(const Desc& desc, const BattleParams::Map&) { mDesc = desc; }

bool BattleEffect::beginEffect(Actor*, EffectDesc&, BattleAttribute&) { return true; }

void BattleEffect::endEffect(Actor*, EffectDesc&) {}

void BattleEffect::update(Actor*, EffectDesc&) {}

bool BattleEffect::passChance(Engine::Int32 percent) {
    return BattleRandom::draw(kChanceDraws) <= percent;
}
