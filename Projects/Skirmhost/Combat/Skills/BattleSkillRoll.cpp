/*
 * Moves the caster along the aimed direction during a cast segment and puts up to three effects on
 * the caster when the skill ends. The factory parses the table parameters in startup() and copies
 * the resulting settings into the skills it hands out. With mInv set, onBegin() clears two caster
 * flags that onEnd() sets again, so the two calls belong together as a pair.
 */
#include "Projects/Skirmhost/Combat/Skills/BattleSkillRoll.h"

#include <string>

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/BattleParams.h"

using Engine::Int32;

void BattleSkillRoll::onBegin() {
    if (mCaster == nullptr) return;
    if (mRollDesc.mInv) {
        mCaster->disableActionFlag(Actor::AF_CanKnockBack);
        mCaster->disableBattleState(Actor::BSF_CanTakeDmg);
    }
    if (mRollDesc.mSkillObjectID > 0) createBattleSkillObject(mRollDesc.mSkillObjectID);
}

void BattleSkillRoll::onCastBegin() {
    // Normalized, so the distance to the aimed point does not scale the speed.
    if (mCaster != nullptr) mCaster->directMove(mRollDesc.mRollSpeed, mTarget.normalized(), 0);
}

void BattleSkillRoll::onCastEnd() {
    if (mCaster != nullptr) mCaster->stopDirectMove();
}

void BattleSkillRoll::onEnd() {
    if (mCaster == nullptr) return;
    if (mRollDesc.mInv) {
        mCaster->enableActionFlag(Actor::AF_CanKnockBack);
        mCaster->enableBattleState(Actor::BSF_CanTakeDmg);
    }
    const std::pair<Int32, Int32> effects[] = {{mRollDesc.mEffect, mRollDesc.mDuration},
                                               {mRollDesc.mEffect2, mRollDesc.mDuration2},
                                               {mRollDesc.mEffect3, mRollDesc.mDuration3}};
    for (const auto& effect : effects) {
        // An ID of 0, the default for an absent parameter, means no effect in that slot.
        if (effect.first > 0) applyEffect(effect.first, effect.second, mCaster);
    }
}

void BattleSkillRollFactory::startup(BattleSkill::Desc& desc) {
    const BattleParams::Map& p = desc.mParams;
    mRollDesc.mRollSpeed = BattleParams::getFloat(p, "speed", 0.0f);
    mRollDesc.mWalkPercent = BattleParams::getFloat(p, "walk", 0.0f);
    mRollDesc.mSkillObjectID = BattleParams::getInt(p, "sklObj", 0);
    mRollDesc.mInv = BattleParams::getInt(p, "inv", 0) > 0;
    mRollDesc.mEffect = BattleParams::getInt(p, "effect", 0);
    mRollDesc.mDuration = BattleParams::getInt(p, "duration", 0);
    mRollDesc.mEffect2 = BattleParams::getInt(p, "effect2", 0);
    mRollDesc.mDuration2 = BattleParams::getInt(p, "duration2", 0);
    mRollDesc.mEffect3 = BattleParams::getInt(p, "effect3", 0);
    mRollDesc.mDuration3 = BattleParams::getInt(p, "duration3", 0);
}

BattleSkill* BattleSkillRollFactory::createSkill() {
    BattleSkillRoll* skill = parkedOrNew<BattleSkillRoll>();
    // A recycled skill still holds earlier settings; startup() replaces the whole Desc.
    skill->startup(mRollDesc);
    return skill;
}
