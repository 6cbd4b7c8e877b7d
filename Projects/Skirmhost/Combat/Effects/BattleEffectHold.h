#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 6 of the effect table: stops and holds the actor in place. Main thread only.
class BattleEffectHold : public BattleEffect {
public:
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void endEffect(Actor* actor, EffectDesc& desc) override;
};
