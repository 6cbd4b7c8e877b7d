/*
 * Switches off the flags its row names when the effect begins and switches the same ones on again
 * when it ends. The choice is read once at startup and shared by all actors.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectModFlag.h"

#include "Projects/Skirmhost/Combat/Actor.h"

using BattleParams::getInt;
using Engine::Int32;

void BattleEffectModFlag::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    // Only a value above zero selects a flag; 0, a negative number or a missing parameter leaves
    // it alone.
    mDisableAct = getInt(params, "disableAct", 0) > 0;
    mDisableKnockback = getInt(params, "disableKnockback", 0) > 0;
    mDisableMove = getInt(params, "disableMove", 0) > 0;
    mDisableDamage = getInt(params, "disableDamage", 0) > 0;
    mDisableSkill = getInt(params, "disableSkill", 0) > 0;
}

bool BattleEffectModFlag::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    if (mDisableAct) actor->disableActionFlag(Actor::AF_CanAct);
    if (mDisableKnockback) actor->disableActionFlag(Actor::AF_CanKnockBack);
    if (mDisableMove) actor->disableActionFlag(Actor::AF_CanMove);
    if (mDisableDamage) actor->disableBattleState(Actor::BSF_CanTakeDmg);
    if (mDisableSkill) actor->disableBattleState(Actor::BSF_CanUseSkill);
    return true;
}

// Must mirror beginEffect flag by flag: one switched off there and left out here would outlast the
// effect.
void BattleEffectModFlag::endEffect(Actor* actor, EffectDesc&) {
    if (mDisableAct) actor->enableActionFlag(Actor::AF_CanAct);
    if (mDisableKnockback) actor->enableActionFlag(Actor::AF_CanKnockBack);
    if (mDisableMove) actor->enableActionFlag(Actor::AF_CanMove);
    if (mDisableDamage) actor->enableBattleState(Actor::BSF_CanTakeDmg);
    if (mDisableSkill) actor->enableBattleState(Actor::BSF_CanUseSkill);
}
