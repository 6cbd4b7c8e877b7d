/*
 * Heals a carrier by a fraction of each common hit's damage, with no chance test.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectAtkDrainHP.h"

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Map/SaturatingCast.h"

using BattleParams::getInt;
using Engine::Int32;

void BattleEffectAtkDrainHP::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    // Stored as a fraction, so percent 25 becomes 0.25.
    mPercent = static_cast<float>(getInt(params, "percent", 0)) * kPercent;
    listenToCombatEvents(this);
}

void BattleEffectAtkDrainHP::onHitByCommonAttackTrigger(Actor* attacker, Actor*, Int32 damage,
                                                        Int32, bool, bool) {
    if (attacker == nullptr || !attacker->hasBattleEffect(mDesc.mID)) return;
    // The fraction of a point is cut off: damage 50 at 25 percent heals 12, and a small hit can
    // heal 0.
    attacker->onHeal(truncateToInt32(static_cast<float>(damage) * mPercent), attacker->getIndex(),
                     -1, false);
}
