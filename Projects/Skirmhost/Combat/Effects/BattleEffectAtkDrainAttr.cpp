/*
 * Gives the attacker a fixed heal on its common hits, whatever damage they dealt, if it carries
 * this effect and the chance passes.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectAtkDrainAttr.h"

#include "Projects/Skirmhost/Combat/Actor.h"

using BattleParams::getInt;
using Engine::Int32;

void BattleEffectAtkDrainAttr::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mAddHP = getInt(params, "hp", 0);
    mPercent = getInt(params, "percent", 100);
    listenToCombatEvents(this);
}

void BattleEffectAtkDrainAttr::onHitByCommonAttackTrigger(Actor* attacker, Actor*, Int32, Int32,
                                                          bool, bool) {
    // The draw is made only for carriers; the default percent of 100 always passes.
    if (attacker == nullptr || !attacker->hasBattleEffect(mDesc.mID) || !passChance(mPercent)) {
        return;
    }
    attacker->onHeal(mAddHP, attacker->getIndex(), attacker->getAttackSkillID(), false);
}
