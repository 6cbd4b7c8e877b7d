#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/BattleEventHandler.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 14 of the effect table: a carrier's common hits may apply effect `effectid` to the
// one hit. Main thread only.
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
