/*
 * Gives the actor a count of hits to absorb and bars knockback until the effect ends; an event
 * that the count has run out removes the effect early.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectDmgAbsorb.h"

#include "Projects/Skirmhost/Combat/Actor.h"

using BattleParams::getInt;
using Engine::Int32;

void BattleEffectDmgAbsorb::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mCount = getInt(params, "cnt", 0);
    listenToCombatEvents(this);
}

bool BattleEffectDmgAbsorb::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    actor->disableActionFlag(Actor::AF_CanKnockBack);
    actor->setDamageAbsorbCount(mCount);
    return true;
}

void BattleEffectDmgAbsorb::endEffect(Actor* actor, EffectDesc&) {
    actor->enableActionFlag(Actor::AF_CanKnockBack);
    actor->setDamageAbsorbCount(0);
}

// One object serves all actors, so the event may name one that does not carry this effect; hence
// the check.
void BattleEffectDmgAbsorb::onDamageAbsorbEmptyTrigger(Actor* actor) {
    if (actor != nullptr && actor->hasBattleEffect(mDesc.mID)) actor->removeBattleEffect(mDesc.mID);
}
