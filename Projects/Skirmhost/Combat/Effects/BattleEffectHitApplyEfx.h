#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/BattleEventHandler.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 10 of the effect table: skill damage from a caster carrying effect `effect` spreads
// that effect to the target. Main thread only.
class BattleEffectHitApplyEfx : public BattleEffect, public BattleEventHandler {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    void onSkillDamageActorTrigger(Actor* actor, Engine::Int32 skillID, Engine::Int32 skillLevel,
                                   Engine::Int32 casterIndex) override;

private:
    Engine::Int32 mEffectID = 0;
    Engine::Int32 mDuration = 0;
};
