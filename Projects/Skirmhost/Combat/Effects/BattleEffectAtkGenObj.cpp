/*
 * Creates a skill object when a carrier's attack segment lands, provided the segment qualifies and
 * the chance passes.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectAtkGenObj.h"

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObjectManager.h"

using BattleParams::getInt;
using Engine::Int32;

void BattleEffectAtkGenObj::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mObjectID = getInt(params, "id", 0);
    mHit = getInt(params, "hit", 0);
    mPercent = getInt(params, "percent", 100);
    listenToCombatEvents(this);
}

void BattleEffectAtkGenObj::onSkillAttackHitTrigger(Actor* attacker, Int32 attackIndex,
                                                    Int32 damageType, Int32) {
    // Only damage type 0 counts, and the segment index must have reached mHit: with hit=2, indexes
    // 0 and 1 are refused and 2 onwards go on. The draw is last, so refused segments consume no
    // random number.
    if (attacker == nullptr || damageType != 0 || !attacker->hasBattleEffect(mDesc.mID) ||
        mHit > attackIndex || !passChance(mPercent)) {
        return;
    }
    BattleSkillObjectManager* objects = BattleSkillObjectManager::getInstance();
    if (objects != nullptr)
        objects->createObject(attacker, attacker->getAttackSkillID(), 1, mObjectID);
}
