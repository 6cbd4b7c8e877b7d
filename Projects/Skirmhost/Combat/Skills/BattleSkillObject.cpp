/*
 * Runs one skill object inside a battle: it moves, pulses hits over an area, and hands itself back
 * to the manager when its time is up. startup comes first, since update does nothing without a
 * table row. A frame then goes through caster check, movement, area pulse and ageing in that
 * order, and a release in either of the first two ends it. Actors are remembered by index and
 * looked up through the game, so a missing one shows up as null.
 */
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObject.h"

#include <algorithm>
#include <vector>

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/BattleEventSystem.h"
#include "Projects/Skirmhost/Combat/BattleRandom.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectManager.h"
#include "Projects/Skirmhost/Combat/ICombatGame.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillManager.h"
#include "Projects/Skirmhost/Map/SaturatingCast.h"

using Engine::Int32;
using Engine::Int64;
using Manager = BattleSkillObjectManager;

namespace {
constexpr float kPerMs = 0.001f;
constexpr Int32 kMsPerSecond = 1000;
}  // namespace

// Clears what an earlier use left behind, because the manager reuses objects. The released and
// parked flags are not touched here; the manager clears them before calling.
void BattleSkillObject::startup(Int32 objID, Actor* caster, const Vector2& castPosition,
                                const Manager::Desc* desc) {
    mID = objID;
    mGame = caster != nullptr ? caster->getGame() : nullptr;
    mCasterIndex = caster != nullptr ? caster->getIndex() : -1;
    mCampID = caster != nullptr ? caster->getCampID() : -1;
    mTargetIndex = -1;
    mSkillID = -1;
    mSkillLevel = 0;
    mSkillDamageExtra = 0;
    mSkillDamagePercent = 1.0f;
    mElapsedTime = 0;
    mSinceLastAreaUpdate = 0;
    mIntervalElapsed = 0;
    mRepickTimeElapsed = 0;
    mStartDamage = false;
    mDamageCount = 0;
    mBindedActor = 0;
    mDamageSkillDonePerUpdate = 0;
    mCurSkillRepeatIndex = 0;
    mDamagedActors.clear();
    mPosition = castPosition;
    mOrgPosition = castPosition;
    mLastUpdatePosition = castPosition;
    mMoveDirection = Vector2(0.0f, 0.0f);
    mTargetPosition = Vector2(0.0f, 0.0f);
    mDesc = desc;
    // A copy taken at cast time, so later changes to the caster's attributes do not reach the
    // damage dealt by this object.
    mCasterAttrs = caster != nullptr ? caster->getAttrContainer() : BattleAttrContainer();
}

Actor* BattleSkillObject::getCaster() const {
    return mGame != nullptr ? mGame->getActor(mCasterIndex) : nullptr;
}

void BattleSkillObject::release() {
    Manager* manager = Manager::getInstance();
    if (manager != nullptr) {
        manager->releaseObject(this);
    } else {
        mReleased = true;
    }
}

void BattleSkillObject::update(Int32 elapsedMs) {
    if (mReleased || mDesc == nullptr) return;
    if (checkCasterAndDestory()) return;
    updateMovement(elapsedMs);
    if (mReleased) return;
    updateArea(elapsedMs);
}

// RT_Auto rows outlive their caster. The other types end when the caster cannot be found, and also
// when it dies or stops casting mSkillID, according to the type.
bool BattleSkillObject::checkCasterAndDestory() {
    if (mDesc->mRemoveType == Manager::RT_Auto) return false;
    Actor* caster = getCaster();
    bool gone = caster == nullptr;
    if (!gone && mDesc->mRemoveType == Manager::RT_CasterDie) gone = caster->isDeath();
    if (!gone && mDesc->mRemoveType == Manager::RT_CasterStopSkill) {
        gone = !caster->isCastingSkill(mSkillID);
    }
    if (gone) release();
    return gone;
}

// Fires when the sum goes strictly past the interval, then restarts from zero without carrying the
// excess. With a 500 ms interval and 100 ms frames it fires on the sixth call, at 600.
bool BattleSkillObject::checkRepickElapsedTime(Int32 elapsedMs) {
    mRepickTimeElapsed += elapsedMs;
    if (static_cast<float>(mRepickTimeElapsed) > mDesc->mMoveUpdateInterval) {
        mRepickTimeElapsed = 0;
        return true;
    }
    return false;
}

// Returns the first match in the game's actor order, not the nearest. Rows with mNoReaptDamage
// pass over actors already hit, so the search moves on to a fresh one.
Actor* BattleSkillObject::getEnemyInRadius(float radius) const {
    if (mGame == nullptr) return nullptr;
    for (Actor* each : mGame->getAllActors()) {
        Actor& actor = *each;
        if (actor.getCampID() == mCampID) continue;
        if (mDesc->mSelf && actor.getIndex() == mCasterIndex) continue;
        if (mDesc->mNoReaptDamage && mDamagedActors.count(actor.getIndex()) != 0) continue;
        // Kept to the search radius, and never a dead or hidden hero.
        if (actor.isDeath() || actor.getStatus() == Actor::S_Hide) continue;
        if (Vector2::distance(actor.getPosition(), mPosition) > radius) continue;
        return &actor;
    }
    return nullptr;
}

void BattleSkillObject::updateMovement(Int32 elapsedMs) {
    // checkEnd adds the frame's time after movement, so this sees the age before the current
    // frame: with a 200 ms delay and 100 ms frames, the third frame is the first to move.
    if (static_cast<float>(mElapsedTime) < mDesc->mDelay) return;
    const float step = static_cast<float>(elapsedMs) * mDesc->mSpeed * kPerMs;
    switch (mDesc->mMoveFlag) {
        case Manager::MF_Directional:
            mPosition = mPosition + mMoveDirection * step;
            break;
        case Manager::MF_ToEnemy: {
            // The timer is tested first so that it advances each frame even while a target is
            // held. A new search also needs the stored index to find no actor.
            if (checkRepickElapsedTime(elapsedMs) &&
                (mGame == nullptr || mGame->getActor(mTargetIndex) == nullptr)) {
                mTargetIndex = -1;
                Actor* pick = getEnemyInRadius(mDesc->mMoveRadius);
                if (pick != nullptr) {
                    mTargetIndex = pick->getIndex();
                    mTargetPosition = pick->getPosition();
                }
            }
            if (mTargetIndex == -1 && mDesc->mDestroyWhenNoTarget) {
                release();
                return;
            }
            mPosition = mPosition + (mTargetPosition - mPosition).normalized() * step;
            break;
        }
        case Manager::MF_RandInRange:
            if (checkRepickElapsedTime(elapsedMs)) {
                // Separate statements fix the order of the draws; as constructor arguments it
                // would be unspecified. The pair gives only a direction, so each new goal lies
                // mMoveRadius from the cast point, not somewhere inside that circle.
                const Int32 r1 = BattleRandom::get().next();
                const Int32 r2 = BattleRandom::get().next();
                mTargetPosition =
                    mOrgPosition +
                    Vector2(static_cast<float>(r2), static_cast<float>(r1)).normalized() *
                        mDesc->mMoveRadius;
            }
            mPosition = mPosition + (mTargetPosition - mPosition).normalized() * step;
            break;
        case Manager::MF_ToCaster: {
            Actor* caster = getCaster();
            if (caster != nullptr) {
                mPosition =
                    caster->getPosition() + caster->getOrientation() * mDesc->mDirectionOffset;
            }
            break;
        }
        default:
            break;
    }
}

bool BattleSkillObject::reachedPulseLimit() const {
    return mDesc->mDamageTimeCount >= 1 && mDamageCount >= mDesc->mDamageTimeCount;
}

// The first pulse waits for mDelay, later ones for mInterval, at most one per call, and time left
// over is carried on. With no delay, a 500 ms interval and 200 ms frames, the first frame pulses,
// then the fourth reaches 600, pulses and keeps 100.
bool BattleSkillObject::checkInterval(Int32 elapsedMs) {
    mIntervalElapsed += elapsedMs;
    if (!mStartDamage) {
        if (static_cast<float>(mIntervalElapsed) < mDesc->mDelay) return false;
        mStartDamage = true;
        mIntervalElapsed = 0;
        return true;
    }
    if (static_cast<float>(mIntervalElapsed) <= mDesc->mInterval) return false;
    mIntervalElapsed = truncateToInt32(static_cast<double>(mIntervalElapsed) - mDesc->mInterval);
    return true;
}

bool BattleSkillObject::isCauseDamage() const {
    switch (mDesc->mDamageType) {
        case Manager::DT_Skill:
            return mSkillDamageExtra > 0 || mSkillDamagePercent > 0.0f;
        case Manager::DT_CommonAttack:
            return true;
        case Manager::DT_Direct:
            return mDesc->mDirectDamage > 0;
        default:
            // A row without damage still counts when it has a knock direction, so its pulses are
            // not skipped in updateArea.
            return mDesc->mKnockDirection != Manager::KD_None;
    }
}

bool BattleSkillObject::isCauseEffect() const { return mDesc->mEffectID > 0; }

void BattleSkillObject::updateArea(Int32 elapsedMs) {
    const bool pulse = !reachedPulseLimit() && checkInterval(elapsedMs);
    Actor* caster = getCaster();
    if (pulse && (isCauseDamage() || isCauseEffect()) && caster != nullptr) {
        // The area grows with age: radius 2 and growth 0.5 give 2.75 after 1500 ms.
        const float radius =
            mDesc->mRadius + static_cast<float>(mElapsedTime) * mDesc->mSizeIncSpeed * kPerMs;
        // Indexes are gathered first and resolved again one by one, so a hit that changes the
        // actor list upsets neither the loop nor a stored pointer.
        std::vector<Int32> candidates;
        for (Actor* each : mGame->getAllActors()) {
            Actor& actor = *each;
            if (actor.isDeath() || actor.getStatus() == Actor::S_Hide) continue;
            if (Vector2::distance(actor.getPosition(), mPosition) > radius) continue;
            candidates.push_back(actor.getIndex());
        }
        mDamageSkillDonePerUpdate = 0;
        Int32 hits = 0;
        for (Int32 index : candidates) {
            Actor* actor = mGame->getActor(index);
            caster = getCaster();
            if (actor == nullptr || caster == nullptr) continue;
            Manager* manager = Manager::getInstance();
            if (manager != nullptr && manager->isTarget(caster, actor, *mDesc) &&
                processTarget(actor)) {
                ++hits;
            }
            if (mDesc->mDamageNumMax > 0 && hits >= mDesc->mDamageNumMax) break;
        }
        // A pulse that hits nobody does not use up the pulse limit, yet it still advances the
        // repeat index and is reported as an event.
        if (hits > 0) ++mDamageCount;
        ++mCurSkillRepeatIndex;
        BattleEventSystem* bus = BattleEventSystem::getInstance();
        if (bus != nullptr) {
            bus->onSkillAttackHit(getCaster(), mCurSkillRepeatIndex, mDesc->mDamageType,
                                  mCurSkillRepeatIndex);
        }
    }
    caster = getCaster();
    Manager* manager = Manager::getInstance();
    if (mDesc->mSpawnObjectID > 0 && caster != nullptr && manager != nullptr) {
        manager->createObject(caster, mSkillID, mSkillLevel, mDesc->mSpawnObjectID);
    }
    checkEnd(elapsedMs);
}

// True means the actor counts toward the pulse's cap, even if the damage came to zero.
bool BattleSkillObject::processTarget(Actor* actor) {
    Actor* caster = getCaster();
    if (actor->getIndex() == mCasterIndex && !mDesc->mSelf) return false;
    if (mDesc->mNoReaptDamage && mDamagedActors.count(actor->getIndex()) != 0) return false;
    if (caster != nullptr && mDesc->mEnemy && !mDesc->mAlly &&
        caster->getCampID() == actor->getCampID()) {
        return false;
    }
    // Tested again because an earlier hit in the same pulse may have changed the status since the
    // candidates were gathered.
    if (actor->getStatus() == Actor::S_Hide) return false;
    damageTarget(actor);
    applyEffectOnTarget(actor);
    if (mDesc->mNoReaptDamage) mDamagedActors.insert(actor->getIndex());
    return true;
}

void BattleSkillObject::damageTarget(Actor* actor) {
    // Direct damage bypasses BattleSkillManager and needs neither a skill ID nor a caster still in
    // the battle.
    if (mDesc->mDamageType == Manager::DT_Direct) {
        actor->onHit(mDesc->mDirectDamage, mCasterIndex, mSkillID, false);
        return;
    }
    if (mDesc->mDamageType == Manager::DT_None || mSkillID == -1 || getCaster() == nullptr) return;
    BattleSkillManager* skills = BattleSkillManager::getInstance();
    if (skills == nullptr) return;
    const Int32 damage = skills->applyDamage(mSkillID, mSkillLevel, mCasterIndex, mCasterAttrs,
                                             actor, mDesc->mSkillDamageFactor, 0);
    if (damage > 0) ++mDamageSkillDonePerUpdate;
}

void BattleSkillObject::applyEffectOnTarget(Actor* actor) {
    if (mDesc->mEffectID <= 0) return;
    // The largest value wins, in ms, and is handed on in whole seconds: interval 500 and effect
    // duration 2500 give 2500, passed as 2.
    const Int32 duration = std::max({truncateToInt32(mDesc->mInterval), mDesc->mEffectDuration, 1});
    BattleEffectManager* effects = BattleEffectManager::getInstance();
    BattleEffect* effect = effects != nullptr ? effects->getEffect(mDesc->mEffectID) : nullptr;
    if (effect == nullptr) return;
    actor->applyBattleEffect(effect, BattleEffect::D_Temporary, duration / kMsPerSecond, mSkillID,
                             mSkillLevel, mCasterIndex);
}

void BattleSkillObject::checkEnd(Int32 elapsedMs) {
    mElapsedTime += elapsedMs;
    // The test is strict: a 1000 ms duration with 100 ms frames ends on the eleventh. A row that
    // reaches its pulse limit without mDestroyWhenDamageMax lives on without pulsing until
    // something else ends it.
    if (static_cast<float>(mElapsedTime) > mDesc->mDuration ||
        (reachedPulseLimit() && mDesc->mDestroyWhenDamageMax)) {
        release();
    }
}
