#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/BattleEffect.h"
#include "Projects/Skirmhost/BattleEventHandler.h"

// The fourteen effect kinds of the effect table, by class id. Those that react to combat
// listen on the event bus and act only for actors that carry them. Main thread only.

// 1: damage every `delta` seconds; may slow or hasten while it lasts.
class BattleEffectDOT : public BattleEffect {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void endEffect(Actor* actor, EffectDesc& desc) override;
    void update(Actor* actor, EffectDesc& desc) override;

private:
    Engine::Int32 mDamage = 0;
    Engine::Int32 mDelta = 1;
    Engine::Int32 mSpeed = 0;  // percent of the move-speed factor
};

// 3: adds base value × mul + num + bonus × the skill row's level to one attribute.
class BattleEffectAttrChange : public BattleEffect, public BattleEventHandler {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void endEffect(Actor* actor, EffectDesc& desc) override;

private:
    Engine::Int32 mID = 0;
    Engine::Int32 mNum = 0;
    float mMul = 0.0f;
    float mSpeedPercent = 0.0f;
    Engine::Int32 mLevelBonus = 0;
    bool mUpdateRelatedAttr = false;
};

// 5: switches chosen action and battle-state flags off while it lasts.
class BattleEffectModFlag : public BattleEffect {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void endEffect(Actor* actor, EffectDesc& desc) override;

private:
    bool mSetInvisible = false;
    bool mDisableAct = false;
    bool mDisableMove = false;
    bool mDisableKnockback = false;
    bool mDisableDamage = false;
    bool mDisableSkill = false;
};

// 6: stops and holds the actor in place.
class BattleEffectHold : public BattleEffect {
public:
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void endEffect(Actor* actor, EffectDesc& desc) override;
};

// 7: ends the cast and every move; no acting while it lasts.
class BattleEffectStun : public BattleEffect {
public:
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void endEffect(Actor* actor, EffectDesc& desc) override;
};

// 10: skill damage from a caster carrying effect `effect` spreads that effect to the target.
class BattleEffectHitApplyEfx : public BattleEffect, public BattleEventHandler {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    void onSkillDamageActorTrigger(Actor* actor, Engine::Int32 skillID, Engine::Int32 skillLevel,
                                   Engine::Int32 casterIndex) override;

private:
    Engine::Int32 mEffectID = 0;
    Engine::Int32 mDuration = 0;
};

// 12: adds (or with `neg` takes away) the attribute's base value once.
class BattleEffectSkillModAttr : public BattleEffect, public BattleEventHandler {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void endEffect(Actor* actor, EffectDesc& desc) override;

private:
    BattleAttribute::Type mType = BattleAttribute::T_MaxHP;
    Engine::Int32 mTypeID = 0;  // as written, possibly outside the attribute range
    bool mNeg = false;
};

// 13: heals hp + percent of the current maximum HP, every second or once.
class BattleEffectAddHP : public BattleEffect {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void update(Actor* actor, EffectDesc& desc) override;

private:
    void heal(Actor* actor) const;

    Engine::Int32 mHPPerUpdate = 0;
    Engine::Int32 mPercent = 0;
    bool mInstant = false;
};

// 14: a carrier's common hits may apply effect `effectid` to the one hit.
class BattleEffectAtkApplyDebuff : public BattleEffect, public BattleEventHandler {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    void onHitByCommonAttackTrigger(Actor* attacker, Actor* receiver, Engine::Int32 damage,
                                    Engine::Int32 attackIndex, bool critical,
                                    bool armorBreak) override;

private:
    Engine::Int32 mEffectID = 0;
    Engine::Int32 mDuration = 0;
    Engine::Int32 mPercent = 100;
};

// 16: a carrier's common-attack segments from `hit` on may make a skill object.
class BattleEffectAtkGenObj : public BattleEffect, public BattleEventHandler {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    void onSkillAttackHitTrigger(Actor* attacker, Engine::Int32 attackIndex,
                                 Engine::Int32 damageType, Engine::Int32 damage) override;

private:
    Engine::Int32 mObjectID = 0;
    Engine::Int32 mHit = 0;
    Engine::Int32 mPercent = 100;
};

// 17: makes `cnt` skill objects every `delta` seconds.
class BattleEffectGenObj : public BattleEffect {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    void update(Actor* actor, EffectDesc& desc) override;

private:
    Engine::Int32 mObjectID = 0;
    Engine::Int32 mDelta = 1;
    Engine::Int32 mCount = 1;
};

// 18: a carrier's common hits heal it by a share of the damage.
class BattleEffectAtkDrainHP : public BattleEffect, public BattleEventHandler {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    void onHitByCommonAttackTrigger(Actor* attacker, Actor* receiver, Engine::Int32 damage,
                                    Engine::Int32 attackIndex, bool critical,
                                    bool armorBreak) override;

private:
    float mPercent = 0.0f;  // a fraction
};

// 20: a carrier's common hits may heal it by a fixed amount.
class BattleEffectAtkDrainAttr : public BattleEffect, public BattleEventHandler {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    void onHitByCommonAttackTrigger(Actor* attacker, Actor* receiver, Engine::Int32 damage,
                                    Engine::Int32 attackIndex, bool critical,
                                    bool armorBreak) override;

private:
    Engine::Int32 mAddHP = 0;
    Engine::Int32 mPercent = 100;
};

// 22: absorbs the next `cnt` hits, then goes.
class BattleEffectDmgAbsorb : public BattleEffect, public BattleEventHandler {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void endEffect(Actor* actor, EffectDesc& desc) override;
    void onDamageAbsorbEmptyTrigger(Actor* actor) override;

private:
    Engine::Int32 mCount = 0;
    bool mEnd = false;
};
