#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/BattleAttribute.h"

// The thirteen combat attributes of an actor or skill object, and the combat formulas
// between two such sets. In every formula this set is the attacker's and `other` the
// defender's. The formulas read the tuning of BattleSystemConfig (all 0 when none exists) and
// draw from BattleRandom. A plain value; main thread only.
class BattleAttrContainer {
public:
    // Every attribute 0 except T_Level, which is 1.
    BattleAttrContainer();

    // The attribute of `type`, or null for a type outside 0..12.
    BattleAttribute* getAttr(Engine::Int32 type);
    const BattleAttribute* getAttr(Engine::Int32 type) const;

    // Does a common attack of this holder hit the holder of `other`?
    bool checkCanHit(const BattleAttrContainer& other) const;
    // Is a common attack of this holder critical against `other`?
    bool checkCritical(const BattleAttrContainer& other) const;
    // Damage of one common attack against `other`; `critical` receives the critical check,
    // left untouched when this holder has no damage (the result is then 0).
    Engine::Int32 computeCommonAttackDamage(const BattleAttrContainer& other, bool& critical) const;
    // `skillDamage` scaled by `percent` plus `damageExtra`; at least 1.
    Engine::Int32 computeSkillDamage(Engine::Int32 skillDamage, float percent,
                                     Engine::Int32 damageExtra) const;
    // The common-attack damage against `other` fed to computeSkillDamage; at least 1.
    Engine::Int32 computeSkillPhyDamage(const BattleAttrContainer& other, float percent,
                                        Engine::Int32 damageExtra, bool& critical) const;

    // Level-based chances, offered for the client rules.
    Engine::Int32 getChanceToHit() const;
    Engine::Int32 getChanceToDodge() const;
    Engine::Int32 getChanceToCritical() const;
    Engine::Int32 getChangeToCriticalResistChance() const;

private:
    Engine::Int32 value(BattleAttribute::Type type) const { return mAttrs[type].getValue(); }

    BattleAttribute mAttrs[BattleAttribute::T_Count];
};
