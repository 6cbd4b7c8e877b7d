/*
 * Applies a configured effect to the target of a carrier's common hit. The one shared object hears
 * the hits of all attackers, so it checks that the attacker carries this effect before acting.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectAtkApplyDebuff.h"

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectManager.h"

using BattleParams::getInt;
using Engine::Int32;

void BattleEffectAtkApplyDebuff::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mEffectID = getInt(params, "effectid", 0);
    mDuration = getInt(params, "duration", 0);
    mPercent = getInt(params, "percent", 100);
    listenToCombatEvents(this);
}

void BattleEffectAtkApplyDebuff::onHitByCommonAttackTrigger(Actor* attacker, Actor* receiver, Int32,
                                                            Int32, bool, bool) {
    if (attacker == nullptr || receiver == nullptr) return;
    BattleEffectManager* effects = BattleEffectManager::getInstance();
    // Looked up at hit time, so the debuff's row need not exist yet when this one starts up.
    BattleEffect* debuff = effects != nullptr ? effects->getEffect(mEffectID) : nullptr;
    // The chance comes last, so hits by non-carriers use up no random draw and leave the shared
    // sequence unchanged.
    if (debuff == nullptr || !attacker->hasBattleEffect(mDesc.mID) || !passChance(mPercent)) return;
    receiver->applyBattleEffect(debuff, D_Temporary, mDuration, attacker->getAttackSkillID(), 0,
                                attacker->getIndex());
}
