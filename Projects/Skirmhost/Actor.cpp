/*
 * Keeps a hero's movement, hit points, status and permission flags during a battle. After init the
 * hero is hidden and cannot be hurt; unhide lifts that, and the next update turns S_Switch into
 * S_Idle. Hits and heals go through addCurHP, which also updates the description, and are then
 * reported to the Game under player indices looked up from actor indices. Both flag arrays count
 * blockers, so a flag is on only while its count is zero.
 */
#include "Projects/Skirmhost/Actor.h"

#include <algorithm>

#include "Projects/Skirmhost/BattleSystemConfig.h"
#include "Projects/Skirmhost/Game.h"
#include "Projects/Skirmhost/Player.h"

using BattleGame::Tools;
using Engine::Int32;

// The flag arrays have no initial values of their own, so they must be zeroed before hide or any
// other call counts in them.
Actor::Actor() {
    resetAllActionFlags();
    resetAllBattleState();
}

void Actor::init(BattleGame::RoleDesc& desc) {
    hide();
    mDesc = &desc;
    mClass = desc.mClass;
    mCurHP = desc.mCurHP;
    mCurCastingSkill = nullptr;
    BattleSystemConfig* config = BattleSystemConfig::getInstance();
    // Without a configuration the speed is 0, and update then never moves the hero.
    mMoveSpeed = 2.0f * (config != nullptr ? config->getActorMoveSpeed(mClass) : 0.0f);
    for (Int32 type = 0; type < BattleAttribute::T_Count; ++type) {
        auto it = desc.mBattleAttributes.find(type);
        mAttrContainer.getAttr(type)->setValue(it == desc.mBattleAttributes.end() ? 0 : it->second);
    }
    // Copied after the loop so that it holds the attributes the hero started with.
    mOrgAttrContainer = mAttrContainer;
    for (const BattleGame::RoleSkillDesc& skill : desc.mSkills) mSkills[skill.mID] = skill.mLevel;
    // Class 3 gives 3 * 100000 + 1010001 = 1310001. Being set last, level 1 replaces any level the
    // description gave this skill.
    mAttackSkillID = mClass * kAttackSkillClassStep + kAttackSkillBase;
    mSkills[mAttackSkillID] = 1;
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
    // Summed in 64 bits so that a huge heal cannot overflow before clamping. With 90 of 100 HP,
    // +30 gives 120 and is cut to 100, while -120 gives -30 and is raised to 0.
    const Engine::Int64 sum = static_cast<Engine::Int64>(mCurHP) + value;
    mCurHP = static_cast<Int32>(std::min<Engine::Int64>(std::max<Engine::Int64>(sum, 0), maxHP()));
    if (mDesc != nullptr) mDesc->mCurHP = mCurHP;
}

bool Actor::isDeath() {
    if (mStatus == S_Death) return true;
    if (mCurHP < 1) {
        mStatus = S_Death;
        return true;
    }
    return false;
}

void Actor::moveTo(const Vector2& target) {
    mMoveTarget = target;
    mStatus = S_Moving;
}

void Actor::stopMove() {
    if (mStatus == S_Moving) mStatus = S_Idle;
}

Actor::CastResult Actor::castSkill(Int32, const Vector2&) { return CR_NoSkill; }

bool Actor::isCastingSkill(Int32 skillID) const {
    return mCurCastingSkill != nullptr && mCurCastingSkillID == skillID;
}

// Without a running cast this must change nothing, or it would lift a blocker on AF_CanAct that
// something else had set.
void Actor::endCastSkill() {
    if (mCurCastingSkill == nullptr) return;
    mCurCastingSkill = nullptr;
    mCurCastingSkillID = -1;
    mStatus = S_Idle;
    enableActionFlag(AF_CanAct);
}

bool Actor::isCantCastNotifyCooldown() const { return Tools::curTime() <= mCantCastNotifyCooldown; }

void Actor::setCantCastNotifyCooldown(Engine::Int64 ms) {
    mCantCastNotifyCooldown = Tools::curTime() + ms;
}

Int32 Actor::playerIndexOfActor(Int32 actorIndex) const {
    const Actor* other = mGame != nullptr ? mGame->getActor(actorIndex) : nullptr;
    return other != nullptr ? other->getPlayerIndex() : -1;
}

void Actor::onHit(Int32 damage, Int32 casterIndex, Int32 skillID, bool critical) {
    const Int32 attacker = playerIndexOfActor(casterIndex);
    if (!isBattleStateEnabled(BSF_CanTakeDmg) || Tools::curTime() < mProtectedTime) {
        if (mGame != nullptr) mGame->notifyDefenseState(attacker, mPlayerIndex, DS_Invincible);
        return;
    }
    addCurHP(-damage);
    if (mGame == nullptr) return;
    // Reports the full damage with the HP left after it: 30 damage at 10 HP is sent as damage 30,
    // HP 0.
    if (damage > 0) mGame->notifyDamage(attacker, mPlayerIndex, skillID, mCurHP, damage, critical);
    if (mCurHP < 1) {
        // Must come before the status is set, because ending a cast sets S_Idle and would undo
        // S_Death.
        endCastSkill();
        mStatus = S_Death;
        mGame->notifyActorDead(attacker, mPlayerIndex, mClass);
        Player* killer = mGame->getPlayer(attacker);
        Player* victim = mGame->getPlayer(mPlayerIndex);
        if (killer != nullptr && victim != nullptr) {
            victim->setKillerName(killer->getName());
            victim->setKillerGuildName(killer->getGuildName());
        }
    }
}

void Actor::onHeal(Int32 heal, Int32 casterIndex, Int32 skillID, bool critical) {
    const Int32 healer = playerIndexOfActor(casterIndex);
    addCurHP(heal);
    if (heal > 0 && mGame != nullptr) {
        mGame->notifyHeal(healer, mPlayerIndex, skillID, mCurHP, heal, critical);
    }
}

void Actor::addBuff(Int32, Int32, Int32) {}

void Actor::resetAllActionFlags() {
    std::fill(std::begin(mActionFlags), std::end(mActionFlags), 0);
}

// Removes one blocker, so two disables need two enables. Surplus calls stop at zero and cannot
// cancel a later disable.
void Actor::enableActionFlag(Int32 flag) {
    if (flag >= 0 && flag < AF_Count && mActionFlags[flag] > 0) --mActionFlags[flag];
}

void Actor::disableActionFlag(Int32 flag) {
    if (flag >= 0 && flag < AF_Count) ++mActionFlags[flag];
}

bool Actor::isActionFlagEnabled(Int32 flag) const {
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

// Adds one blocker to each of three flags, so every hide needs its own unhide.
void Actor::hide() {
    mStatus = S_Hide;
    disableActionFlag(AF_CanKnockBack);
    disableActionFlag(AF_CanBeEngaged);
    disableBattleState(BSF_CanTakeDmg);
}

void Actor::unhide() {
    mStatus = S_Switch;
    enableActionFlag(AF_CanKnockBack);
    enableActionFlag(AF_CanBeEngaged);
    enableBattleState(BSF_CanTakeDmg);
}

void Actor::update(Int32 elapseTime) {
    if (mStatus == S_Switch) mStatus = S_Idle;
    if (mStatus == S_Moving && mMoveSpeed > 0.0f) {
        const Vector2 diff = mMoveTarget - mPosition;
        const float step =
            (1.0f + mMoveSpeedFactor) * mMoveSpeed * static_cast<float>(elapseTime) / 1000.0f;
        // At speed 6, factor 0.5 and 100 ms the step is 1.5 * 6 * 0.1 = 0.9. A target 0.5 away is
        // reached exactly instead of overshot; one 2.0 away leaves the hero walking.
        if (step * step > diff.sqrMagnitude()) {
            mPosition = mMoveTarget;
            mStatus = S_Idle;
        } else {
            const Vector2 old = mPosition;
            mPosition = mPosition + diff.normalized() * step;
            mOrientation = (mPosition - old).normalized();
        }
    }
}

void Actor::updatePerSecond() {}
