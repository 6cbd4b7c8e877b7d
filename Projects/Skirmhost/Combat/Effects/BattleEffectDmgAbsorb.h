#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/BattleEventHandler.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 22 of the effect table: absorbs the next `cnt` hits, then goes. Main thread only.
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
