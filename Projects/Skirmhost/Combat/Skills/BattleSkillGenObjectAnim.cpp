/*
 * Makes at most one object per callback, taken from the row's list by segment number, and puts
 * optional effects on the caster at the skill's begin and end. The three early callbacks each
 * compare mGenObjectTime with their own moment, so one of them at most leads to makeObject, which
 * then checks mCurSkillTimeCount.
 */
#include "Projects/Skirmhost/Combat/Skills/BattleSkillGenObjectAnim.h"

#include <string>

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/BattleParams.h"

using Engine::Int32;

void BattleSkillGenObjectAnim::startup(const Desc& desc) {
    mSelfDesc = desc;
    mCurSkillTimeCount = 0;
}

void BattleSkillGenObjectAnim::onBegin() {
    if (mSelfDesc.mGenObjectTime == GOT_SkillBegin) makeObject();
    if (mSelfDesc.mEffectPre > 0)
        applyEffect(mSelfDesc.mEffectPre, mSelfDesc.mDurationPre, mCaster);
}

void BattleSkillGenObjectAnim::onCastBegin() {
    if (mSelfDesc.mGenObjectTime == GOT_CastBegin) makeObject();
}

void BattleSkillGenObjectAnim::onCastEnd() {
    if (mSelfDesc.mGenObjectTime == GOT_CastEnd) makeObject();
}

void BattleSkillGenObjectAnim::onEnd() {
    if (mSelfDesc.mEffectPost > 0) {
        applyEffect(mSelfDesc.mEffectPost, mSelfDesc.mDurationPost, mCaster);
    }
}

void BattleSkillGenObjectAnim::makeObject() {
    const Int32 n = static_cast<Int32>(mSelfDesc.mObjects.size());
    const Int32 c = mCurSkillTimeCount;
    // Segment 0 (the skill's begin) names no entry of the list: nothing is made there.
    if (n < 1 || c < 1 || c > n || c % mSelfDesc.mDelta != 0) return;
    createBattleSkillObject(mSelfDesc.mObjects[static_cast<size_t>((c - 1) % n)]);
}

void BattleSkillGenObjectAnimFactory::startup(BattleSkill::Desc& desc) {
    const BattleParams::Map& p = desc.mParams;
    mSelfDesc.mObjects = readObjectIds(p);
    mSelfDesc.mDistance = BattleParams::getFloat(p, "dist", 0.0f);
    mSelfDesc.mAutoLock = BattleParams::getInt(p, "lock", 0) > 0;
    mSelfDesc.mDelta = BattleParams::getInt(p, "delta", 1);
    // makeObject divides by mDelta, so 0 must not get through.
    if (mSelfDesc.mDelta <= 0) mSelfDesc.mDelta = 1;
    // A value outside GenObjectTime matches no callback, and the skill then makes no objects.
    mSelfDesc.mGenObjectTime =
        BattleParams::getInt(p, "gen", BattleSkillGenObjectAnim::GOT_CastBegin);
    mSelfDesc.mEffectPre = BattleParams::getInt(p, "effectPre", 0);
    mSelfDesc.mDurationPre = BattleParams::getInt(p, "durationPre", 0);
    mSelfDesc.mEffectPost = BattleParams::getInt(p, "effectPost", 0);
    mSelfDesc.mDurationPost = BattleParams::getInt(p, "durationPost", 0);
}

BattleSkill* BattleSkillGenObjectAnimFactory::createSkill() {
    BattleSkillGenObjectAnim* skill = parkedOrNew<BattleSkillGenObjectAnim>();
    skill->startup(mSelfDesc);
    return skill;
}
