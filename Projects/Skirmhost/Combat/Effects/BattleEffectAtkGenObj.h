#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/BattleEventHandler.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 16 of the effect table: a carrier's common-attack segments from `hit` on may make a
// skill object. Main thread only.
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
