#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 1 of the effect table: damage every `delta` seconds; may slow or hasten while it
// lasts. Main thread only.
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
