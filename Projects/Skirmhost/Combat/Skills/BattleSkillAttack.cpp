/*
 * Each cast segment that ends swings one hit record: the locked target is tested first, then every
 * living enemy in an arc. The factory parses the row's numbered parameters into records, and each
 * skill gets its own copy through startup. mCurAttackIndex ties the callbacks together: onBegin
 * zeroes it, onCastBegin wraps it, and onCastEnd uses it and then advances it. Damage itself is
 * left to BattleSkillManager::applyDamage.
 */
#include "Projects/Skirmhost/Combat/Skills/BattleSkillAttack.h"

#include <string>

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/BattleParams.h"
#include "Projects/Skirmhost/Combat/ICombatGame.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillManager.h"

using Engine::Int32;

namespace {
constexpr Int32 kNoDamageCap = 999999999;  // "max" of 0 or less: no cap
}  // namespace

void BattleSkillAttack::startup(const std::vector<Desc>& hitRecords, float dashSpeed,
                                bool isPlayer) {
    mAttackDesc = hitRecords;
    mDashSpeed = dashSpeed;
    mIsPlayer = isPlayer;
    mCurAttackIndex = 0;
}

void BattleSkillAttack::onBegin() { mCurAttackIndex = 0; }

void BattleSkillAttack::onCastBegin() {
    // Without hit records there is nothing to wrap into.
    if (!mAttackDesc.empty()) mCurAttackIndex %= static_cast<Int32>(mAttackDesc.size());
}

void BattleSkillAttack::onCastEnd() {
    const Int32 count = static_cast<Int32>(mAttackDesc.size());
    if (mCurAttackIndex >= 0 && mCurAttackIndex < count) hit(mAttackDesc[mCurAttackIndex]);
    // The hit comes first so that the last record still lands before the cast is ended. With no
    // records count - 1 is -1, so the first segment ends the cast without a hit.
    if (mCurAttackIndex >= count - 1 && mCaster != nullptr) mCaster->endCastSkill();
    ++mCurAttackIndex;
}

void BattleSkillAttack::hit(const Desc& record) {
    ICombatGame* game = mCaster != nullptr ? mCaster->getGame() : nullptr;
    BattleSkillManager* skills = BattleSkillManager::getInstance();
    // A game was found only through mCaster, so past this line mCaster is not null.
    if (game == nullptr || skills == nullptr) return;
    const float range = record.mRange + mCaster->getSize();
    const Int32 casterIndex = mCaster->getIndex();
    Actor* locked = game->getActor(mTargetIndex);
    // Both body sizes extend the reach, so touching the target's edge is enough: range 3, caster
    // size 1 and target size 0.5 reach 4.5 between centres.
    if (locked != nullptr &&
        isTargetInArc(locked->getPosition(), mCaster->getPosition(), mCaster->getOrientation(),
                      range + locked->getSize(), record.mAngle)) {
        skills->applyDamage(mID, mLevel, casterIndex, mCaster->getAttrContainer(), locked, 1.0f, 0);
    }
    // The apex sits one caster size behind the caster.
    const Vector2 apex = mCaster->getPosition() - mCaster->getOrientation() * mCaster->getSize();
    std::vector<Actor*> found;
    // The extra caster size makes up for the apex being set back: range 3 and size 1 give 5 from
    // the apex, which is 4 ahead of the caster's centre for a unit orientation.
    doArcCollisionDetection(apex, mCaster->getOrientation(), range + mCaster->getSize(),
                            record.mAngle, found);
    // Indices, not pointers: a hit may end a cast or kill, but never removes actors.
    std::vector<Int32> indices;
    for (Actor* actor : found) indices.push_back(actor->getIndex());
    for (Int32 index : indices) {
        Actor* target = game->getActor(index);
        // The locked target is left out whatever its own test said, so one swing hits it at most
        // once. Death is checked at each turn because an earlier hit in this loop may have killed
        // the actor.
        if (target == nullptr || target == locked || target->isDeath() ||
            !mCaster->isEnemy(*target)) {
            continue;
        }
        skills->applyDamage(mID, mLevel, casterIndex, mCaster->getAttrContainer(), target, 1.0f, 0);
    }
}

void BattleSkillAttackFactory::startup(BattleSkill::Desc& desc) {
    const BattleParams::Map& p = desc.mParams;
    mDashSpeed = static_cast<float>(BattleParams::getInt(p, "dash", 0));
    mIsPlayer = BattleParams::getInt(p, "player", 0) > 0;
    mAttackDesc.clear();
    // Keys count from 1: a repeat of 3 reads "range1" to "range3" and the other keys likewise. A
    // repeat of 0 or less leaves no records.
    for (Int32 i = 1; i <= desc.mAnimRepeat; ++i) {
        BattleSkillAttack::Desc record;
        record.mHitStrength = BattleParams::getInt(p, numbered("hitStr", i), 0);
        record.mDamageModifier = static_cast<float>(BattleParams::getInt(p, numbered("dmg", i), 0));
        record.mMaxDamage = BattleParams::getInt(p, numbered("max", i), 0);
        if (record.mMaxDamage <= 0) record.mMaxDamage = kNoDamageCap;
        record.mRange = static_cast<float>(BattleParams::getInt(p, numbered("range", i), 0));
        record.mAngle = BattleParams::getInt(p, numbered("angle", i), 0);
        mAttackDesc.push_back(record);
    }
}

BattleSkill* BattleSkillAttackFactory::createSkill() {
    BattleSkillAttack* skill = parkedOrNew<BattleSkillAttack>();
    skill->startup(mAttackDesc, mDashSpeed, mIsPlayer);
    return skill;
}
