#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 17 of the effect table: makes `cnt` skill objects every `delta` seconds. Main thread
// only.
class BattleEffectGenObj : public BattleEffect {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    void update(Actor* actor, EffectDesc& desc) override;

private:
    Engine::Int32 mObjectID = 0;
    Engine::Int32 mDelta = 1;
    Engine::Int32 mCount = 1;
};
