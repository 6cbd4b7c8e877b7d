/*
 * Creates each object of the row's id list at every cast start and passes the row's damage percent
 * and extra on to it.
 */
#include "Projects/Skirmhost/Combat/Skills/BattleSkillGenObject.h"

#include <string>

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/BattleParams.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObject.h"

using Engine::Int32;

void BattleSkillGenObject::onCastBegin() {
    for (Int32 id : mObjects) {
        BattleSkillObject* obj = createBattleSkillObject(id);
        // Without a row the object has still been created; it just gets no damage settings from
        // here.
        if (obj == nullptr || mDesc == nullptr) continue;
        obj->setSkillDamagePercent(mDesc->mDamagePercent);
        obj->setSkillDamageExtra(mDesc->mDamageExtra);
    }
}

void BattleSkillGenObjectFactory::startup(BattleSkill::Desc& desc) {
    mObjects = readObjectIds(desc.mParams);
}

BattleSkill* BattleSkillGenObjectFactory::createSkill() {
    BattleSkillGenObject* skill = parkedOrNew<BattleSkillGenObject>();
    skill->startup(mObjects);
    return skill;
}
