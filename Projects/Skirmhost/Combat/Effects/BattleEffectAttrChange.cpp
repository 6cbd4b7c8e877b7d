/*
 * Changes one attribute while an application lasts. beginEffect computes the amount, adds it and
 * records it in the application's user data; endEffect takes back that record instead of
 * recomputing, since the inputs may have changed in between.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectAttrChange.h"

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillManager.h"
#include "Projects/Skirmhost/Map/SaturatingCast.h"

using BattleParams::getFloat;
using BattleParams::getInt;
using Engine::Int32;
using Engine::Int64;

void BattleEffectAttrChange::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mID = getInt(params, "id", 0);
    mNum = getInt(params, "num", 0);
    mMul = getFloat(params, "mul", 0.0f);
    mLevelBonus = getInt(params, "bonus", 0);
    mSpeedPercent = getFloat(params, "spdPercent", 0.0f);
}

bool BattleEffectAttrChange::beginEffect(Actor* actor, EffectDesc& desc,
                                         BattleAttribute& userData) {
    BattleSkillManager* skills = BattleSkillManager::getInstance();
    const BattleSkill::Desc* row = skills != nullptr ? skills->getSkill(desc.mSkillID) : nullptr;
    // An application without a known skill row counts as level 0 and gets no level bonus.
    const Int32 level = row != nullptr ? row->mLevel : 0;
    const BattleAttribute* base = actor->getOrgAttrContainer().getAttr(mID);
    // Base 200, mul 0.5, num 10, bonus 3 and level 4 give 100 + 10 + 12 = 122. The sum is 64 bits
    // wide and clamped afterwards.
    const Int64 amount64 = static_cast<Int64>(truncateToInt32(
                               static_cast<float>(base != nullptr ? base->getValue() : 0) * mMul)) +
                           mNum + static_cast<Int64>(mLevelBonus) * level;
    const Int32 amount = clampToInt32(amount64);
    actor->addAttribute(mID, amount);
    // A raised maximum also heals by the same amount; endEffect does not take that heal back.
    if (mID == BattleAttribute::T_MaxHP)
        actor->onHeal(amount, actor->getIndex(), desc.mSkillID, false);
    if (mID >= 0 && mID < BattleAttribute::T_Count) {
        userData.setType(static_cast<BattleAttribute::Type>(mID));
        userData.setValue(amount);
    } else {
        // An ID outside the attribute range is recorded as a zero change.
        userData = BattleAttribute(BattleAttribute::T_Count, 0);
    }
    return true;
}

void BattleEffectAttrChange::endEffect(Actor* actor, EffectDesc& desc) {
    const BattleAttribute& added = desc.mUserData;
    // Negated in 64 bits because the lowest Int32 has no positive counterpart.
    actor->addAttribute(added.getType(), clampToInt32(-static_cast<Int64>(added.getValue())));
}
