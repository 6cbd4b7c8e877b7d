/*
 * Runs one hero's walking, casting, damage and healing around mStatus. castSkill creates a skill
 * and starts its timeline; update then advances the controller, whose callbacks step the skill
 * along until endCastSkill releases it. Hits pass protection and absorption before they reach HP,
 * and results go out through the game and the event bus. The action and battle-state flags count
 * blocks, with zero meaning allowed, so each disable needs one matching enable. init has to run
 * before casts, because it loads the skills and sets up the controller.
 */
#include "Projects/Skirmhost/Combat/Actor.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "Projects/Skirmhost/Combat/BattleEventSystem.h"
#include "Projects/Skirmhost/Combat/BattleSystemConfig.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectManager.h"
#include "Projects/Skirmhost/Combat/ICombatGame.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkill.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillManager.h"
#include "Projects/Skirmhost/Map/Map.h"
#include "Projects/Skirmhost/Map/SaturatingCast.h"
#include "Projects/Skirmhost/Map/Vector3.h"

using BattleGame::Tools;
using Engine::Int32;
using Engine::Int64;

namespace {

constexpr const char* kTimelinePath = "settings/Battle/BPlayer_%d.txt";
constexpr float kMsPerSecond = 1000.0f;
constexpr float kPercent = 0.01f;
constexpr float kMoveSpeedScale = 2.0f;  // heroes walk twice the table's speed

// Can be null, so each use below tests it before announcing anything.
BattleEventSystem* bus() { return BattleEventSystem::getInstance(); }

}  // namespace

// The flag arrays have no initializers in the class. They must be zero before init calls hide,
// which counts upwards from them.
Actor::Actor() {
    resetAllActionFlags();
    resetAllBattleState();
}

Actor::~Actor() {
    // The controller is released before the skill it was driving. The skill then goes back to its
    // manager, or is deleted directly when no manager is left.
    mController.Release();
    if (mCurCastingSkill != nullptr) {
        BattleSkillManager* skills = BattleSkillManager::getInstance();
        if (skills != nullptr) {
            skills->releaseSkill(mCurCastingSkill);
        } else {
            delete mCurCastingSkill;
        }
        mCurCastingSkill = nullptr;
    }
}

void Actor::init(BattleGame::RoleDesc& desc) {
    // hide adds one block to three counters, so init is meant to run once per actor. After a
    // second run, one unhide would no longer lift them.
    hide();
    mDesc = &desc;
    mClass = desc.mClass;
    mCurHP = desc.mCurHP;
    mCurCastingSkill = nullptr;
    BattleSystemConfig* config = BattleSystemConfig::getInstance();
    // A table speed of 3 becomes 6 units per second. Without a config the speed is 0, and update
    // then skips the walk.
    mMoveSpeed = kMoveSpeedScale * (config != nullptr ? config->getActorMoveSpeed(mClass) : 0.0f);
    for (Int32 type = 0; type < BattleAttribute::T_Count; ++type) {
        auto it = desc.mBattleAttributes.find(type);
        mAttrContainer.getAttr(type)->setValue(it == desc.mBattleAttributes.end() ? 0 : it->second);
    }
    // The base copy is taken once all types are set, with missing ones at 0, and before anything
    // changes the current values.
    mOrgAttrContainer = mAttrContainer;
    for (const BattleGame::RoleSkillDesc& skill : desc.mSkills) mSkills[skill.mID] = skill.mLevel;
    // Class 2 gets 2 * 100000 + 1010001 = 1210001. The common attack is then stored at level 1,
    // replacing any level the description gave for that id.
    mAttackSkillID = mClass * kAttackSkillClassStep + kAttackSkillBase;
    mSkills[mAttackSkillID] = 1;
    char path[64];
    std::snprintf(path, sizeof(path), kTimelinePath, mClass);
    // A class without timelines simply cannot cast; the reader reports the file.
    (void)mAnimator.Init(path);
    mController.Init(this, &mAnimator);
    BattleSkillManager* skills = BattleSkillManager::getInstance();
    for (const auto& entry : mSkills) {
        const BattleSkill::Desc* row = skills != nullptr ? skills->getSkill(entry.first) : nullptr;
        // Skills without a table row are not registered with the controller, and castSkill refuses
        // them as well.
        if (row != nullptr)
            mController.RegisterSkillInfo(entry.first, row->mAnimID, row->mAnimRepeat);
    }
}

void Actor::setOrientation(const Vector2& orientation) {
    const Vector2 unit = orientation.normalized();
    if (unit.mX != 0.0f || unit.mY != 0.0f) mOrientation = unit;
}

void Actor::setMoveSpeedFactor(float factor) {
    const float previous = mMoveSpeedFactor;
    mMoveSpeedFactor = factor;
    if (bus() != nullptr) bus()->onActorSpeedModify(this, previous, factor);
}

Int32 Actor::maxHP() const {
    const BattleAttribute* attr = mAttrContainer.getAttr(BattleAttribute::T_MaxHP);
    return attr != nullptr ? attr->getValue() : 0;
}

void Actor::setCurHP(Int32 value) {
    mCurHP = std::max(0, value);
    if (mDesc != nullptr) mDesc->mCurHP = mCurHP;
}

void Actor::addCurHP(Int32 value) {
    // Summed in 64 bits so that large values cannot overflow before the clamp. With 80 HP of 100,
    // adding 50 gives 100 and adding -200 gives 0.
    const Int64 sum = static_cast<Int64>(mCurHP) + value;
    mCurHP = static_cast<Int32>(std::min<Int64>(std::max<Int64>(sum, 0), maxHP()));
    if (mDesc != nullptr) mDesc->mCurHP = mCurHP;
}

void Actor::addAttribute(Int32 attrType, Int32 value) {
    BattleAttribute* attr = mAttrContainer.getAttr(attrType);
    if (attr == nullptr) return;
    attr->setValue(clampToInt32(static_cast<Int64>(attr->getValue()) + value));
    // The event carries the requested change, which can be larger than the real one when the sum
    // was capped.
    if (bus() != nullptr) bus()->onAttrModity(this, attrType, value);
}

bool Actor::isDeath() {
    if (mStatus == S_Death) return true;
    if (mCurHP < 1) {
        mStatus = S_Death;
        return true;
    }
    return false;
}

// Only records the goal; update does the walking. It replaces whatever status was set, so the
// caller decides whether the actor may walk.
void Actor::moveTo(const Vector2& target) {
    mMoveTarget = target;
    mStatus = S_Moving;
}

void Actor::stopMove() {
    // The test keeps a stop request from turning a casting, dead or hidden actor idle.
    if (mStatus == S_Moving) mStatus = S_Idle;
}

// Replaces any forced move in progress and restarts its travelled distance. mStatus is left alone,
// so a forced move can run alongside a cast.
void Actor::directMove(float speed, const Vector2& dir, Int32 distance) {
    mDirectMoveSpeed = speed;
    mDirectMoveDir = dir;
    mDirectMoveDistance = static_cast<float>(distance);
    mDirectMovedDistance = 0.0f;
    mDirectMoving = true;
}

void Actor::stopDirectMove() { mDirectMoving = false; }

void Actor::stopAllMove() {
    stopMove();
    stopDirectMove();
}

Actor::CastResult Actor::castSkill(Int32 skillID, const Vector2& dir) {
    // A repeated request for the running skill is passed to it as a trigger, while a different
    // skill is refused until the cast ends.
    if (mCurCastingSkill != nullptr) {
        if (mCurCastingSkill->getID() != skillID) return CR_Casting;
        mCurCastingSkill->onTriggerSkill();
        return CR_Ok;
    }
    BattleSkillManager* skills = BattleSkillManager::getInstance();
    const BattleSkill::Desc* row = skills != nullptr ? skills->getSkill(skillID) : nullptr;
    auto known = mSkills.find(skillID);
    if (known == mSkills.end() || row == nullptr) return CR_NoSkill;
    if (isCooldown(row->mCooldownID)) return CR_Cooldown;
    // skills cannot be null here, because a row can only have come from it.
    BattleSkill* skill = skills->createSkill(skillID, dir);
    if (skill == nullptr) return CR_NoSkill;
    // The skill is stored and filled in before BeginSkill, so a timeline callback made during that
    // call would find it ready.
    mCurCastingSkill = skill;
    skill->setID(skillID);
    skill->setLevel(known->second);
    skill->setCaster(this);
    skill->setTargetIndex(-1);
    if (!mController.BeginSkill(skillID)) {
        // A failed start leaves no trace: status, flags and cool-down have not been touched yet.
        mCurCastingSkill = nullptr;
        skills->releaseSkill(skill);
        return CR_Unknown;
    }
    // The walk must stop before the status becomes S_Casting, since stopMove acts only on
    // S_Moving.
    if (mStatus == S_Moving) {
        if (mGame != nullptr) {
            mGame->actorStopMove(this, mPosition);
        } else {
            stopMove();
        }
    }
    mStatus = S_Casting;
    // endCastSkill takes this block away again. The cool-down starts with the cast, not at its
    // end.
    disableActionFlag(AF_CanAct);
    setCooldown(row->mCooldownID, row->mCooldownSec);
    if (mGame != nullptr) mGame->notifyCooldown(mPlayerIndex, mClass, skillID, row->mCooldownSec);
    return CR_Ok;
}

void Actor::endCastSkill() {
    if (mCurCastingSkill == nullptr) return;
    BattleSkill* skill = mCurCastingSkill;
    skill->end();
    // end() may have ended the cast itself (a skill's own end never does, but be sure).
    if (mCurCastingSkill != skill) return;
    // Cleared before the release, so nothing called from there can reach the skill through this
    // actor.
    mCurCastingSkill = nullptr;
    BattleSkillManager* skills = BattleSkillManager::getInstance();
    if (skills != nullptr) {
        skills->releaseSkill(skill);
    } else {
        delete skill;
    }
    mStatus = S_Idle;
    enableActionFlag(AF_CanAct);
}

bool Actor::isCastingSkill(Int32 skillID) const {
    return mCurCastingSkill != nullptr && mCurCastingSkill->getID() == skillID;
}

// An entry of 3 blocks until the third per-second tick brings it to 0. The first tick may come
// soon after the cast, so the real wait is between two and three seconds.
bool Actor::isCooldown(Int32 cooldownID) const {
    auto it = mSkillCooldowns.find(cooldownID);
    return it != mSkillCooldowns.end() && it->second >= 1;
}

void Actor::setCooldown(Int32 cooldownID, Int64 cooldownTime) {
    mSkillCooldowns[cooldownID] = cooldownTime;
}

bool Actor::isCantCastNotifyCooldown() const { return Tools::curTime() <= mCantCastNotifyCooldown; }

void Actor::setCantCastNotifyCooldown(Int64 ms) { mCantCastNotifyCooldown = Tools::curTime() + ms; }

Int32 Actor::playerIndexOfActor(Int32 actorIndex) const {
    const Actor* other = mGame != nullptr ? mGame->getActor(actorIndex) : nullptr;
    return other != nullptr ? other->getPlayerIndex() : -1;
}

void Actor::onHit(Int32 damage, Int32 casterIndex, Int32 skillID, bool critical) {
    const Int32 attacker = playerIndexOfActor(casterIndex);
    // Either a block on taking damage or a running protection time stops the hit here, before it
    // can use up an absorb charge.
    if (!isBattleStateEnabled(BSF_CanTakeDmg) || Tools::curTime() < mProtectedTime) {
        if (mGame != nullptr) mGame->notifyDefenseState(attacker, mPlayerIndex, DS_Invincible);
        return;
    }
    const Int64 frame = mGame != nullptr ? mGame->getCurServerFrame() : 0;
    if (mDamageAbsorbFrame == frame) return;  // one absorbed hit swallows its whole frame
    // With a count of 2, a hit in frame 10 leaves 1 and further hits in frame 10 cost nothing; a
    // hit in frame 11 leaves 0 and announces that the absorb is used up.
    if (mDamageAbsorbCount > 0) {
        mDamageAbsorbFrame = frame;
        --mDamageAbsorbCount;
        if (mDamageAbsorbCount == 0 && bus() != nullptr) bus()->onDamageAbsorbEmpty(this);
        return;
    }
    // Negating the lowest Int32 would overflow, so that value is replaced by the highest one.
    addCurHP(damage == std::numeric_limits<Int32>::min() ? std::numeric_limits<Int32>::max()
                                                         : -damage);
    if (damage > 0 && mGame != nullptr) {
        mGame->notifyDamage(attacker, mPlayerIndex, skillID, mCurHP, damage, critical);
    }
    if (mCurHP < 1) {
        // The cast has to end before the status is set, because endCastSkill leaves the actor in
        // S_Idle and would overwrite S_Death.
        endCastSkill();
        mStatus = S_Death;
        Actor* killer = mGame != nullptr ? mGame->getActor(casterIndex) : nullptr;
        if (mGame != nullptr) {
            mGame->notifyActorDead(attacker, mPlayerIndex, mClass);
            mGame->recordKiller(attacker, mPlayerIndex);
        }
        if (bus() != nullptr) bus()->onActorDie(this, killer);
    }
    // Sent after the death events and also for zero damage, but not for hits stopped or absorbed
    // above.
    if (bus() != nullptr) bus()->onDamage(this, damage);
}

void Actor::onHeal(Int32 heal, Int32 casterIndex, Int32 skillID, bool critical) {
    const Int32 healer = playerIndexOfActor(casterIndex);
    addCurHP(heal);
    // The notice carries the heal as requested: 50 on 80 of 100 HP reports 50 with the HP at 100.
    if (heal > 0 && mGame != nullptr) {
        mGame->notifyHeal(healer, mPlayerIndex, skillID, mCurHP, heal, critical);
    }
}

void Actor::resetAllActionFlags() {
    std::fill(std::begin(mActionFlags), std::end(mActionFlags), 0);
}

void Actor::enableActionFlag(Int32 flag) {
    // Removes one block, so two disables need two enables. Stopping at zero keeps a surplus enable
    // from cancelling a later disable.
    if (flag >= 0 && flag < AF_Count && mActionFlags[flag] > 0) --mActionFlags[flag];
}

void Actor::disableActionFlag(Int32 flag) {
    if (flag >= 0 && flag < AF_Count) ++mActionFlags[flag];
}

bool Actor::isActionFlagEnabled(Int32 flag) const {
    // An unknown flag counts as not enabled.
    return flag >= 0 && flag < AF_Count && mActionFlags[flag] == 0;
}

void Actor::resetAllBattleState() {
    std::fill(std::begin(mBattleStateFlags), std::end(mBattleStateFlags), 0);
}

void Actor::enableBattleState(Int32 flag) {
    if (flag >= 0 && flag < BSF_Count && mBattleStateFlags[flag] > 0) --mBattleStateFlags[flag];
}

void Actor::disableBattleState(Int32 flag) {
    if (flag >= 0 && flag < BSF_Count) ++mBattleStateFlags[flag];
}

bool Actor::isBattleStateEnabled(Int32 flag) const {
    return flag >= 0 && flag < BSF_Count && mBattleStateFlags[flag] == 0;
}

void Actor::hide() {
    mStatus = S_Hide;
    disableActionFlag(AF_CanKnockBack);
    disableActionFlag(AF_CanBeEngaged);
    disableBattleState(BSF_CanTakeDmg);
}

// Must be paired with an earlier hide; an extra call could remove a block set by something else,
// such as setInvincible. S_Switch lasts until the next update.
void Actor::unhide() {
    mStatus = S_Switch;
    enableActionFlag(AF_CanKnockBack);
    enableActionFlag(AF_CanBeEngaged);
    enableBattleState(BSF_CanTakeDmg);
}

void Actor::setInvincible(bool value) {
    // Without this test, setting true twice would add second blocks that a single false could not
    // lift.
    if (value == mInvincible) return;
    mInvincible = value;
    if (value) {
        disableActionFlag(AF_CanBeEngaged);
        disableActionFlag(AF_CanKnockBack);
        disableBattleState(BSF_CanTakeDmg);
    } else {
        enableActionFlag(AF_CanBeEngaged);
        enableActionFlag(AF_CanKnockBack);
        enableBattleState(BSF_CanTakeDmg);
    }
}

void Actor::update(Int32 elapseTime) {
    if (mStatus == S_Switch) mStatus = S_Idle;
    if (mStatus == S_Moving && mMoveSpeed > 0.0f) {
        const Vector2 diff = mMoveTarget - mPosition;
        // The factor is added to 1: speed 6 with factor 0.5 over 100 ms gives 1.5 * 6 * 100 / 1000
        // = 0.9 units.
        const float step =
            (1.0f + mMoveSpeedFactor) * mMoveSpeed * static_cast<float>(elapseTime) / kMsPerSecond;
        // Comparing squares saves a root, and landing on the target prevents overshooting it. A
        // step of exactly the remaining distance arrives too, but turns idle only on the next
        // update.
        if (step * step > diff.sqrMagnitude()) {
            mPosition = mMoveTarget;
            mStatus = S_Idle;
        } else {
            const Vector2 old = mPosition;
            mPosition = mPosition + diff.normalized() * step;
            setOrientation(mPosition - old);
        }
    }
    if (mCurCastingSkill != nullptr) {
        // The timeline runs in seconds. Its callbacks can end the cast, so mCurCastingSkill may be
        // null after this call.
        mController.Update(static_cast<float>(elapseTime) / kMsPerSecond);
    }
    // isDeath also sets S_Death when HP fell below 1 by a way other than onHit.
    if (!isDeath() && mDirectMoving) updateDirectMove(elapseTime);
}

void Actor::updateDirectMove(Int32 elapseTime) {
    const Vector2 v =
        mDirectMoveDir * (mDirectMoveSpeed * static_cast<float>(elapseTime) / kMsPerSecond);
    const Vector2 candidate = mPosition + v;
    Map* map = mGame != nullptr ? mGame->getMap() : nullptr;
    // The map check uses x and z for the ground plane, so the 2D y goes into z. Without a map,
    // each step is allowed.
    const bool allowed =
        map == nullptr || map->modifyRushTarget(Vector3(mPosition.mX, 0.0f, mPosition.mY),
                                                Vector3(candidate.mX, 0.0f, candidate.mY));
    if (allowed) {
        mPosition = candidate;
        setOrientation(v);
    }
    if (mDirectMoveDistance > 0.0f) {
        // A refused step counts as travelled too, so a move against an obstacle still ends. Speed
        // 10 along a unit direction at 50 ms a frame makes 0.5 units, and a distance of 5 ends
        // after 10 frames.
        mDirectMovedDistance += v.magnitude();
        if (mDirectMovedDistance >= mDirectMoveDistance) stopDirectMove();
    }
}

void Actor::updatePerSecond() {
    updateBattleEffects();
    processBuff();
    // Finished entries stay in the map and go below zero, which isCooldown reads as ready.
    for (auto& entry : mSkillCooldowns) --entry.second;
}

// ---- Timeline callbacks ----

void Actor::OnSkillBegin(const CAnimatorController*) {
    // Tested here and in the callbacks below because the cast may already have ended, for example
    // through a deadly hit.
    if (mCurCastingSkill != nullptr) mCurCastingSkill->begin();
}

// The normal end of a cast: the skill is released while the controller is still inside its own
// call.
void Actor::OnSkillEnd(const CAnimatorController*) { endCastSkill(); }

void Actor::OnSkillCastStart(const CAnimatorController*) {
    if (mCurCastingSkill != nullptr) mCurCastingSkill->beginCast();
}

void Actor::OnSkillCastEnd(const CAnimatorController*) {
    if (mCurCastingSkill != nullptr) mCurCastingSkill->endCast();
}

void Actor::OnSkillTriggerEnd(const CAnimatorController*) {
    if (mCurCastingSkill != nullptr) mCurCastingSkill->onTriggerSkillEnd();
}
