#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 13 of the effect table: heals hp + percent of the current maximum HP, every second
// or once. Main thread only.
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
