/*
 * Adds the actor's original value of one attribute to that attribute, or subtracts it, and records
 * the amount in the user data so that the end can take back exactly that.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectSkillModAttr.h"

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Map/SaturatingCast.h"

using BattleParams::getInt;
using Engine::Int32;
using Engine::Int64;

void BattleEffectSkillModAttr::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mTypeID = getInt(params, "id", 0);
    // An id outside the range leaves mType at its default, while mTypeID keeps the raw number for
    // the lookup.
    if (mTypeID >= 0 && mTypeID < BattleAttribute::T_Count) {
        mType = static_cast<BattleAttribute::Type>(mTypeID);
    }
    mNeg = getInt(params, "neg", 0) > 0;
}

bool BattleEffectSkillModAttr::beginEffect(Actor* actor, EffectDesc&, BattleAttribute& userData) {
    const BattleAttribute* base = actor->getOrgAttrContainer().getAttr(mTypeID);
    const Int32 value = base != nullptr ? base->getValue() : 0;
    // Negated in 64 bits because -2147483648 has no positive Int32 counterpart; the clamp makes it
    // 2147483647.
    const Int32 amount = mNeg ? clampToInt32(-static_cast<Int64>(value)) : value;
    actor->addAttribute(mTypeID, amount);
    if (base != nullptr) {
        userData.setType(mType);
        userData.setValue(amount);
    } else {
        userData = BattleAttribute(BattleAttribute::T_Count, 0);
    }
    return true;
}

// With neg and a base of 120, begin added -120 and this adds 120.
void BattleEffectSkillModAttr::endEffect(Actor* actor, EffectDesc& desc) {
    const BattleAttribute& added = desc.mUserData;
    actor->addAttribute(added.getType(), clampToInt32(-static_cast<Int64>(added.getValue())));
}
