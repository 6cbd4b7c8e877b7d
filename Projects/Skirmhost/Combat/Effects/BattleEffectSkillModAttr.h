#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/BattleEventHandler.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 12 of the effect table: adds (or with `neg` takes away) the attribute's base value
// once. Main thread only.
class BattleEffectSkillModAttr : public BattleEffect, public BattleEventHandler {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void endEffect(Actor* actor, EffectDesc& desc) override;

private:
    BattleAttribute::Type mType = BattleAttribute::T_MaxHP;
    Engine::Int32 mTypeID = 0;  // as written, possibly outside the attribute range
    bool mNeg = false;
};
