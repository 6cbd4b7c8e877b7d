#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"

// Effect class 5 of the effect table: switches chosen action and battle-state flags off while it
// lasts. Main thread only.
class BattleEffectModFlag : public BattleEffect {
public:
    void startup(const Desc& desc, const BattleParams::Map& params) override;
    bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData) override;
    void endEffect(Actor* actor, EffectDesc& desc) override;

private:
    bool mSetInvisible = false;
    bool mDisableAct = false;
    bool mDisableMove = false;
    bool mDisableKnockback = false;
    bool mDisableDamage = false;
    bool mDisableSkill = false;
};
