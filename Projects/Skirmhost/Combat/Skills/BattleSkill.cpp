/*
 * Runs one cast through its states and offers the kinds target search, skill objects and effects.
 * begin resets the segment count, beginCast and endCast then alternate once per segment, and end
 * closes the cast. Trigger skills need a new request within each segment: beginCast clears the
 * mark, onTriggerSkill sets it, and onTriggerSkillEnd ends the cast if it is missing.
 */
#include "Projects/Skirmhost/Combat/Skills/BattleSkill.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/BattleEventSystem.h"
#include "Projects/Skirmhost/Combat/BattleParams.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectManager.h"
#include "Projects/Skirmhost/Combat/ICombatGame.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObjectManager.h"
#include "Projects/Skirmhost/Map/SaturatingCast.h"

using Engine::Int32;

namespace {
constexpr Int32 kFullCircle = 360;
constexpr float kPercent = 0.01f;

// 2 * |truncated angle| within the opening.
bool insideOpening(const Vector2& offset, const Vector2& dir, Int32 angleDegree) {
    // Truncation widens the edge by under a degree: with an opening of 90, an angle of 45.9 counts
    // as 45 and passes, while 46 gives 92 and fails.
    const Int32 a = truncateToInt32(Vector2::angle(offset, dir));
    return 2 * static_cast<Engine::Int64>(std::abs(a)) <= angleDegree;
}
}  // namespace

bool BattleSkill::onTriggerPt(Vector2& pt) {
    if (mDesc == nullptr || mCaster == nullptr || (mDesc->mCastOperaFlag & COF_MoveInCast) == 0) {
        return false;
    }
    // A move speed of 6 with a factor of 50 gives 3.
    const float speed =
        mCaster->getMoveSpeed() * static_cast<float>(mDesc->mCastSpeedFactor) * kPercent;
    mCaster->directMove(speed, (pt - mCaster->getPosition()).normalized(), 0);
    return true;
}

bool BattleSkill::onTriggerSkill() {
    if (!isTriggerSkill()) return false;
    mTriggered = true;
    return true;
}

void BattleSkill::onTriggerSkillEnd() {
    if (!mTriggered && isTriggerSkill() && mCaster != nullptr) mCaster->endCastSkill();
}

void BattleSkill::begin() {
    mState = S_CastBegin;
    mCurSkillTimeCount = 0;
    onBegin();
}

void BattleSkill::beginCast() {
    // A repeated start within an open segment, or one after end, is ignored, so the segment count
    // does not run ahead.
    if (mState != S_CastBegin && mState != S_CastEnd) return;
    mState = S_Cast;
    mTriggered = false;
    ++mCurSkillTimeCount;
    onCastBegin();
}

void BattleSkill::endCast() {
    // Only an open segment can close, so each one reports its hit event once, after onCastEnd has
    // run.
    if (mState != S_Cast) return;
    mState = S_CastEnd;
    onCastEnd();
    BattleEventSystem* bus = BattleEventSystem::getInstance();
    if (bus != nullptr) {
        bus->onSkillAttackHit(mCaster, mCurSkillTimeCount,
                              mDesc != nullptr ? mDesc->mDamageType : 0, 0);
    }
}

void BattleSkill::end() {
    // The hook runs first and still sees the state in which the cast stopped.
    onEnd();
    mState = S_End;
}

// Hits are appended and the result only tells whether the vector holds anything, so pass an empty
// one to learn about this search alone.
bool BattleSkill::doArcCollisionDetection(const Vector2& pt, const Vector2& dir, float radius,
                                          Int32 angleDegree, std::vector<Actor*>& targets) const {
    ICombatGame* game = mCaster != nullptr ? mCaster->getGame() : nullptr;
    if (game == nullptr) return !targets.empty();
    std::vector<std::pair<float, Actor*>> found;  // in index order; the sort below is stable
    for (Actor* each : game->getAllActors()) {
        Actor& actor = *each;
        if (&actor == mCaster || actor.getStatus() == Actor::S_Hide || actor.isDeath()) continue;
        const Vector2 offset = actor.getPosition() - pt;
        const float distance = offset.magnitude();
        // Reach includes the target's size: radius 5 and size 1 still catch a distance of 6.
        if (radius + actor.getSize() < distance) continue;
        // An actor exactly at pt has no direction to measure, so it counts as inside any opening.
        if (angleDegree != kFullCircle && distance != 0.0f &&
            !insideOpening(offset, dir, angleDegree)) {
            continue;
        }
        found.emplace_back(distance, &actor);
    }
    // Compares distance alone; comparing whole pairs would order ties by pointer value.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : found) targets.push_back(entry.second);
    return !targets.empty();
}

// Tests a bare point, so no target size is added to the radius.
bool BattleSkill::isTargetInArc(const Vector2& ptTarget, const Vector2& ptArc, const Vector2& dir,
                                float radius, Int32 angleDegree) {
    const Vector2 offset = ptTarget - ptArc;
    if (offset.magnitude() > radius) return false;
    return insideOpening(offset, dir, angleDegree);
}

BattleSkillObject* BattleSkill::createBattleSkillObject(Int32 objID) {
    BattleSkillObjectManager* objects = BattleSkillObjectManager::getInstance();
    return objects != nullptr ? objects->createObject(mCaster, mID, mLevel, objID) : nullptr;
}

void BattleSkill::applyEffect(Int32 effectID, Int32 duration, Actor* target) {
    BattleEffectManager* effects = BattleEffectManager::getInstance();
    BattleEffect* effect = effects != nullptr ? effects->getEffect(effectID) : nullptr;
    if (effect == nullptr || target == nullptr) return;
    // -1 stands for no caster.
    target->applyBattleEffect(effect, BattleEffect::D_Temporary, duration, mID, mLevel,
                              mCaster != nullptr ? mCaster->getIndex() : -1);
}
