#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 7 of the effect table: ends the cast and every move; no acting while it lasts. Main
// thread only.
class BattleEffectStun : public BattleEffect {
public:
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void endEffect(Actor* actor, EffectDesc& desc) override;
};
