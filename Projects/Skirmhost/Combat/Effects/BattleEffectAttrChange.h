#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/BattleEventHandler.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 3 of the effect table: adds base value × mul + num + bonus × the skill row's level
// to one attribute. Main thread only.
class BattleEffectAttrChange : public BattleEffect, public BattleEventHandler {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void endEffect(Actor* actor, EffectDesc& desc) override;

private:
    Engine::Int32 mID = 0;
    Engine::Int32 mNum = 0;
    float mMul = 0.0f;
    float mSpeedPercent = 0.0f;
    Engine::Int32 mLevelBonus = 0;
    bool mUpdateRelatedAttr = false;
};
