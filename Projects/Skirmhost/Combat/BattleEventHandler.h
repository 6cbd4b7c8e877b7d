#pragma once

#include "Engine/Types.h"

class Actor;
class BattleEffect;
class BattleSkill;

// A listener of the combat event bus. Every trigger has an empty body: a listener overrides
// what it needs. The bus hands it the events of every battle, so a listener checks that the
// actors concerned are its business. Main thread only.
class BattleEventHandler {
public:
    virtual ~BattleEventHandler() = default;

    virtual void onActorSkillHitTrigger(Actor* /*caster*/, Actor* /*target*/) {}
    virtual void onActorDieTrigger(Actor* /*actor*/, Actor* /*killer*/) {}
    virtual void onActorUseSkillTrigger(Actor* /*actor*/, BattleSkill* /*skill*/) {}
    virtual void onDeadMonsterRemoveTrigger(Actor* /*actor*/) {}
    virtual void onDamageTrigger(Actor* /*actor*/, Engine::Int32 /*damage*/) {}
    virtual void onHitMissTrigger(Actor* /*attacker*/, Actor* /*target*/) {}
    virtual void onHitArmorBreakTrigger(Actor* /*attacker*/, Actor* /*target*/) {}
    virtual void onHitCriticalTrigger(Actor* /*attacker*/, Actor* /*target*/,
                                      Engine::Int32 /*damage*/) {}
    virtual void onSkillAttackHitTrigger(Actor* /*attacker*/, Engine::Int32 /*attackIndex*/,
                                         Engine::Int32 /*damageType*/, Engine::Int32 /*damage*/) {}
    virtual void onHitByCommonAttackTrigger(Actor* /*attacker*/, Actor* /*receiver*/,
                                            Engine::Int32 /*damage*/, Engine::Int32 /*attackIndex*/,
                                            bool /*critical*/, bool /*armorBreak*/) {}
    virtual void onNotEnoughAttrCastSkillTrigger(Actor* /*caster*/, Engine::Int32 /*attrType*/,
                                                 Engine::Int32 /*skillID*/) {}
    virtual void onAttrModityTrigger(Actor* /*caster*/, Engine::Int32 /*attrType*/,
                                     Engine::Int32 /*value*/) {}
    virtual void onActorSpeedModifyTrigger(Actor* /*caster*/, float /*prev*/, float /*cur*/) {}
    virtual void onActorGainEffectTrigger(Actor* /*actor*/, BattleEffect* /*effect*/) {}
    virtual void onDamageAbsorbEmptyTrigger(Actor* /*actor*/) {}
    virtual void onSkillDamageActorTrigger(Actor* /*actor*/, Engine::Int32 /*skillID*/,
                                           Engine::Int32 /*skillLevel*/,
                                           Engine::Int32 /*casterIndex*/) {}
};
