/*
 * Implements the kinds of battle effect, each set up once from named parameters and then applied
 * to actors. What differs per application stays in EffectDesc, not in the effect object: an amount
 * that beginEffect writes to its user data is what endEffect expects in mUserData to undo it.
 * Kinds that react to hits register with the event system in startup, and their triggers first use
 * hasBattleEffect to find out whether the event concerns them.
 */
#include "Projects/Skirmhost/BattleEffectKinds.h"

#include "Engine/ConsoleLogger.h"
#include "Projects/Skirmhost/Actor.h"
#include "Projects/Skirmhost/BattleEffectManager.h"
#include "Projects/Skirmhost/BattleEventSystem.h"
#include "Projects/Skirmhost/BattleSkillManager.h"
#include "Projects/Skirmhost/BattleSkillObjectManager.h"
#include "Projects/Skirmhost/Game.h"
#include "Projects/Skirmhost/SaturatingCast.h"

using BattleParams::getFloat;
using BattleParams::getInt;
using Engine::Int32;
using Engine::Int64;

namespace {

constexpr float kPercent = 0.01f;

void listen(BattleEventHandler* handler) {
    BattleEventSystem* bus = BattleEventSystem::getInstance();
    // Registration is tried just once, from startup, so the event system must exist by then for
    // the effect to receive triggers.
    if (bus != nullptr) bus->registerHandler(handler);
}

// A period below 1 second would divide by zero; it is read as every second.
Int32 readPeriod(const BattleParams::Map& params, const BattleEffect::Desc& desc) {
    const Int32 delta = getInt(params, "delta", 1);
    if (delta >= 1) return delta;
    static Engine::ConsoleLogger logger("BattleEffectManager");
    logger.log("Effect %d: delta %d read as 1.", desc.mID, delta);
    return 1;
}

// Callers allow for null here and then count the base value as 0.
BattleAttribute* baseAttr(Actor* actor, Int32 type) {
    return actor->getOrgAttrContainer().getAttr(type);
}

}  // namespace

// ---- 1 ----

void BattleEffectDOT::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mDamage = getInt(params, "dmg", 0);
    mDelta = readPeriod(params, desc);
    mSpeed = getInt(params, "speed", 0);
}

// The speed is a percentage added to the factor: -30 takes a factor of 1.0 to 0.7. Adding rather
// than multiplying lets overlapping effects end in any order, each taking back its own share.
bool BattleEffectDOT::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    if (mSpeed != 0) {
        actor->setMoveSpeedFactor(actor->getMoveSpeedFactor() +
                                  static_cast<float>(mSpeed) * kPercent);
    }
    return true;
}

void BattleEffectDOT::endEffect(Actor* actor, EffectDesc&) {
    if (mSpeed != 0) {
        actor->setMoveSpeedFactor(actor->getMoveSpeedFactor() -
                                  static_cast<float>(mSpeed) * kPercent);
    }
}

void BattleEffectDOT::update(Actor* actor, EffectDesc& desc) {
    // With a delta of 3 the damage falls at 9, 6 and 3 left. readPeriod keeps the divisor at 1 or
    // more.
    if (desc.mTimeLeft % mDelta == 0)
        actor->onHit(mDamage, desc.mCasterIndex, desc.mSkillID, false);
}

// ---- 3 ----

void BattleEffectAttrChange::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mID = getInt(params, "id", 0);
    mNum = getInt(params, "num", 0);
    mMul = getFloat(params, "mul", 0.0f);
    mLevelBonus = getInt(params, "bonus", 0);
    mSpeedPercent = getFloat(params, "spdPercent", 0.0f);
}

// The amount is the base value times mMul, cut to a whole number, plus mNum, plus mLevelBonus per
// skill level. Base 250, mul 0.5, num 10, bonus 3 and level 4 give 125 + 10 + 12 = 147. An unknown
// skill counts as level 0, so the bonus drops out.
bool BattleEffectAttrChange::beginEffect(Actor* actor, EffectDesc& desc,
                                         BattleAttribute& userData) {
    BattleSkillManager* skills = BattleSkillManager::getInstance();
    const BattleSkill::Desc* row = skills != nullptr ? skills->getSkill(desc.mSkillID) : nullptr;
    const Int32 level = row != nullptr ? row->mLevel : 0;
    const BattleAttribute* base = baseAttr(actor, mID);
    // Summed in 64 bits, since the bonus product alone can exceed 32 bits; the total is then
    // clamped.
    const Int64 amount64 = static_cast<Int64>(truncateToInt32(
                               static_cast<float>(base != nullptr ? base->getValue() : 0) * mMul)) +
                           mNum + static_cast<Int64>(mLevelBonus) * level;
    const Int32 amount = clampToInt32(amount64);
    actor->addAttribute(mID, amount);
    // A change of maximum HP also heals by the same amount, after the new maximum is in place.
    // endEffect takes back only the attribute, not this heal.
    if (mID == BattleAttribute::T_MaxHP)
        actor->onHeal(amount, actor->getIndex(), desc.mSkillID, false);
    // mID comes from the settings, so it is cast to the enum only when in range. Otherwise a zero
    // amount is recorded, leaving endEffect nothing to take back.
    if (mID >= 0 && mID < BattleAttribute::T_Count) {
        userData.setType(static_cast<BattleAttribute::Type>(mID));
        userData.setValue(amount);
    } else {
        userData = BattleAttribute(BattleAttribute::T_Count, 0);
    }
    return true;
}

void BattleEffectAttrChange::endEffect(Actor* actor, EffectDesc& desc) {
    // Takes back the recorded amount instead of working it out again, as the base value may have
    // changed since. The negation is done in 64 bits because the lowest 32-bit value has no
    // positive counterpart: it becomes 2147483648 and is clamped to 2147483647.
    const BattleAttribute& added = desc.mUserData;
    actor->addAttribute(added.getType(), clampToInt32(-static_cast<Int64>(added.getValue())));
}

// ---- 5 ----

void BattleEffectModFlag::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mDisableAct = getInt(params, "disableAct", 0) > 0;
    mDisableKnockback = getInt(params, "disableKnockback", 0) > 0;
    mDisableMove = getInt(params, "disableMove", 0) > 0;
    mDisableDamage = getInt(params, "disableDamage", 0) > 0;
    mDisableSkill = getInt(params, "disableSkill", 0) > 0;
}

// Acting, knockback and movement are action flags, while taking damage and using skills are battle
// states, so each switch must use the matching pair of calls here and in endEffect.
bool BattleEffectModFlag::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    if (mDisableAct) actor->disableActionFlag(Actor::AF_CanAct);
    if (mDisableKnockback) actor->disableActionFlag(Actor::AF_CanKnockBack);
    if (mDisableMove) actor->disableActionFlag(Actor::AF_CanMove);
    if (mDisableDamage) actor->disableBattleState(Actor::BSF_CanTakeDmg);
    if (mDisableSkill) actor->disableBattleState(Actor::BSF_CanUseSkill);
    return true;
}

// The switches stay as startup read them, so exactly what beginEffect withdrew is given back.
// Enabling a flag whose switch is off could cancel the hold of another effect.
void BattleEffectModFlag::endEffect(Actor* actor, EffectDesc&) {
    if (mDisableAct) actor->enableActionFlag(Actor::AF_CanAct);
    if (mDisableKnockback) actor->enableActionFlag(Actor::AF_CanKnockBack);
    if (mDisableMove) actor->enableActionFlag(Actor::AF_CanMove);
    if (mDisableDamage) actor->enableBattleState(Actor::BSF_CanTakeDmg);
    if (mDisableSkill) actor->enableBattleState(Actor::BSF_CanUseSkill);
}

// ---- 6, 7 ----

bool BattleEffectHold::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    if (actor->getGame() != nullptr) actor->getGame()->actorStopMove(actor, actor->getPosition());
    actor->disableActionFlag(Actor::AF_CanMove);
    return true;
}

void BattleEffectHold::endEffect(Actor* actor, EffectDesc&) {
    actor->enableActionFlag(Actor::AF_CanMove);
}

// Besides barring new actions, a stun breaks off the cast and movement already under way.
// endEffect returns only the flag; neither is resumed.
bool BattleEffectStun::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    actor->disableActionFlag(Actor::AF_CanAct);
    actor->endCastSkill();
    actor->stopAllMove();
    return true;
}

void BattleEffectStun::endEffect(Actor* actor, EffectDesc&) {
    actor->enableActionFlag(Actor::AF_CanAct);
}

// ---- 10 ----

void BattleEffectHitApplyEfx::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mEffectID = getInt(params, "effect", 0);
    mDuration = getInt(params, "duration", 0);
    listen(this);
}

// Passes an effect on from caster to target: the caster, found by index in the target's game, must
// itself carry mEffectID, and the actor hit then receives that effect for mDuration.
void BattleEffectHitApplyEfx::onSkillDamageActorTrigger(Actor* actor, Int32 skillID,
                                                        Int32 skillLevel, Int32 casterIndex) {
    Game* game = actor != nullptr ? actor->getGame() : nullptr;
    Actor* caster = game != nullptr ? game->getActor(casterIndex) : nullptr;
    if (caster == nullptr || !caster->hasBattleEffect(mEffectID)) return;
    BattleEffectManager* effects = BattleEffectManager::getInstance();
    BattleEffect* spread = effects != nullptr ? effects->getEffect(mEffectID) : nullptr;
    if (spread == nullptr) return;
    actor->applyBattleEffect(spread, D_Temporary, mDuration, skillID, skillLevel, casterIndex);
}

// ---- 12 ----

void BattleEffectSkillModAttr::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mTypeID = getInt(params, "id", 0);
    // An id outside the enum leaves mType at its initial value; beginEffect looks the attribute up
    // by the raw mTypeID and uses mType only when that lookup succeeds.
    if (mTypeID >= 0 && mTypeID < BattleAttribute::T_Count) {
        mType = static_cast<BattleAttribute::Type>(mTypeID);
    }
    mNeg = getInt(params, "neg", 0) > 0;
}

// Adds the base value once more or, with mNeg, takes it away: a base of 40 gives +40 or -40. The
// amount is recorded so that endEffect can reverse it even if the base has changed.
bool BattleEffectSkillModAttr::beginEffect(Actor* actor, EffectDesc&, BattleAttribute& userData) {
    const BattleAttribute* base = baseAttr(actor, mTypeID);
    const Int32 value = base != nullptr ? base->getValue() : 0;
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

void BattleEffectSkillModAttr::endEffect(Actor* actor, EffectDesc& desc) {
    const BattleAttribute& added = desc.mUserData;
    actor->addAttribute(added.getType(), clampToInt32(-static_cast<Int64>(added.getValue())));
}

// ---- 13 ----

void BattleEffectAddHP::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mHPPerUpdate = getInt(params, "hp", 0);
    mPercent = getInt(params, "percent", 0);
    mInstant = getInt(params, "instant", 0) != 0;
}

// Heals the flat amount plus a share of the current maximum HP, rounded towards zero: hp 20 and 5
// percent of 1250 give 20 + 62 = 82. A negative percent leaves only the flat part. The product is
// formed in 64 bits so that a large maximum cannot overflow.
void BattleEffectAddHP::heal(Actor* actor) const {
    Int64 amount = mHPPerUpdate;
    if (mPercent >= 0) {
        const BattleAttribute* maxHP = actor->getAttrContainer().getAttr(BattleAttribute::T_MaxHP);
        const Int64 product = static_cast<Int64>(maxHP->getValue()) * mPercent;
        amount += truncateToInt32(static_cast<float>(product) * kPercent);
    }
    actor->onHeal(clampToInt32(amount), -1, -1, false);
}

// mInstant chooses between one heal at the start and one at each update, never both.
bool BattleEffectAddHP::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    if (mInstant) heal(actor);
    return true;
}

void BattleEffectAddHP::update(Actor* actor, EffectDesc&) {
    if (!mInstant) heal(actor);
}

// ---- 14 ----

void BattleEffectAtkApplyDebuff::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mEffectID = getInt(params, "effectid", 0);
    mDuration = getInt(params, "duration", 0);
    mPercent = getInt(params, "percent", 100);
    listen(this);
}

void BattleEffectAtkApplyDebuff::onHitByCommonAttackTrigger(Actor* attacker, Actor* receiver, Int32,
                                                            Int32, bool, bool) {
    if (attacker == nullptr || receiver == nullptr) return;
    BattleEffectManager* effects = BattleEffectManager::getInstance();
    BattleEffect* debuff = effects != nullptr ? effects->getEffect(mEffectID) : nullptr;
    // The chance is tested last, so a random number is drawn only when the debuff exists and the
    // attacker carries this effect. Moving it forward would use up draws and shift the results of
    // later ones.
    if (debuff == nullptr || !attacker->hasBattleEffect(mDesc.mID) || !passChance(mPercent)) return;
    receiver->applyBattleEffect(debuff, D_Temporary, mDuration, attacker->getAttackSkillID(), 0,
                                attacker->getIndex());
}

// ---- 16 ----

void BattleEffectAtkGenObj::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mObjectID = getInt(params, "id", 0);
    mHit = getInt(params, "hit", 0);
    mPercent = getInt(params, "percent", 100);
    listen(this);
}

// Only damage type 0 counts, and mHit is the lowest attack index that qualifies: with 2, indices 0
// and 1 are refused and 2 and above go on to the chance roll.
void BattleEffectAtkGenObj::onSkillAttackHitTrigger(Actor* attacker, Int32 attackIndex,
                                                    Int32 damageType, Int32) {
    if (attacker == nullptr || damageType != 0 || !attacker->hasBattleEffect(mDesc.mID) ||
        mHit > attackIndex || !passChance(mPercent)) {
        return;
    }
    BattleSkillObjectManager* objects = BattleSkillObjectManager::getInstance();
    if (objects != nullptr)
        objects->createObject(attacker, attacker->getAttackSkillID(), 1, mObjectID);
}

// ---- 17 ----

void BattleEffectGenObj::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mObjectID = getInt(params, "id", 0);
    mDelta = readPeriod(params, desc);
    mCount = getInt(params, "cnt", 1);
}

// Makes mCount objects each time the time left is a multiple of mDelta; a count of zero or less
// makes none.
void BattleEffectGenObj::update(Actor* actor, EffectDesc& desc) {
    if (desc.mTimeLeft % mDelta != 0) return;
    BattleSkillObjectManager* objects = BattleSkillObjectManager::getInstance();
    if (objects == nullptr) return;
    for (Int32 i = 0; i < mCount; ++i) objects->createObject(actor, -1, 0, mObjectID);
}

// ---- 18 ----

void BattleEffectAtkDrainHP::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    // Kept as a fraction, so 15 becomes 0.15 and 250 damage heals the attacker by 37, the half
    // being cut off.
    mPercent = static_cast<float>(getInt(params, "percent", 0)) * kPercent;
    listen(this);
}

void BattleEffectAtkDrainHP::onHitByCommonAttackTrigger(Actor* attacker, Actor*, Int32 damage,
                                                        Int32, bool, bool) {
    if (attacker == nullptr || !attacker->hasBattleEffect(mDesc.mID)) return;
    attacker->onHeal(truncateToInt32(static_cast<float>(damage) * mPercent), attacker->getIndex(),
                     -1, false);
}

// ---- 20 ----

void BattleEffectAtkDrainAttr::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mAddHP = getInt(params, "hp", 0);
    mPercent = getInt(params, "percent", 100);
    listen(this);
}

// The heal is a fixed mAddHP whatever the damage was, and the chance is rolled only for an
// attacker carrying this effect.
void BattleEffectAtkDrainAttr::onHitByCommonAttackTrigger(Actor* attacker, Actor*, Int32, Int32,
                                                          bool, bool) {
    if (attacker == nullptr || !attacker->hasBattleEffect(mDesc.mID) || !passChance(mPercent)) {
        return;
    }
    attacker->onHeal(mAddHP, attacker->getIndex(), attacker->getAttackSkillID(), false);
}

// ---- 22 ----

void BattleEffectDmgAbsorb::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mCount = getInt(params, "cnt", 0);
    listen(this);
}

bool BattleEffectDmgAbsorb::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    actor->disableActionFlag(Actor::AF_CanKnockBack);
    actor->setDamageAbsorbCount(mCount);
    return true;
}

void BattleEffectDmgAbsorb::endEffect(Actor* actor, EffectDesc&) {
    actor->enableActionFlag(Actor::AF_CanKnockBack);
    // Clears what is left, so absorptions not yet used do not outlast the effect.
    actor->setDamageAbsorbCount(0);
}

// Once the absorptions are used up the effect is removed early; the knockback flag and the count
// are restored in endEffect, not here.
void BattleEffectDmgAbsorb::onDamageAbsorbEmptyTrigger(Actor* actor) {
    if (actor != nullptr && actor->hasBattleEffect(mDesc.mID)) actor->removeBattleEffect(mDesc.mID);
}
