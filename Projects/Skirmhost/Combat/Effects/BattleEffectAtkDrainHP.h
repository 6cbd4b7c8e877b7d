#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/BattleEventHandler.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 18 of the effect table: a carrier's common hits heal it by a share of the damage.
// Main thread only.
class BattleEffectAtkDrainHP : public BattleEffect, public BattleEventHandler {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    void onHitByCommonAttackTrigger(Actor* attacker, Actor* receiver, Engine::Int32 damage,
                                    Engine::Int32 attackIndex, bool critical,
                                    bool armorBreak) override;

private:
    float mPercent = 0.0f;  // a fraction
};
