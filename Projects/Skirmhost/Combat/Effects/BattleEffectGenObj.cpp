/*
 * Makes a batch of skill objects for the actor each time its time left is a multiple of the
 * period.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectGenObj.h"

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObjectManager.h"

using BattleParams::getInt;
using Engine::Int32;

void BattleEffectGenObj::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mObjectID = getInt(params, "id", 0);
    mDelta = readPeriod(params, desc);
    mCount = getInt(params, "cnt", 1);
}

void BattleEffectGenObj::update(Actor* actor, EffectDesc& desc) {
    if (desc.mTimeLeft % mDelta != 0) return;
    BattleSkillObjectManager* objects = BattleSkillObjectManager::getInstance();
    if (objects == nullptr) return;
    // No skill stands behind these objects, so -1 and 0 go where BattleSkill passes its id and
    // level.
    for (Int32 i = 0; i < mCount; ++i) objects->createObject(actor, -1, 0, mObjectID);
}
