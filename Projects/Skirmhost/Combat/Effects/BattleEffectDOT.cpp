/*
 * Hits the actor for a fixed amount at regular steps of its time left, and shifts its move-speed
 * factor while the effect lasts; time left, caster and skill come from the EffectDesc.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectDOT.h"

#include "Projects/Skirmhost/Combat/Actor.h"

using BattleParams::getInt;
using Engine::Int32;

void BattleEffectDOT::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mDamage = getInt(params, "dmg", 0);
    mDelta = readPeriod(params, desc);
    mSpeed = getInt(params, "speed", 0);
}

bool BattleEffectDOT::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    if (mSpeed != 0) {
        actor->setMoveSpeedFactor(actor->getMoveSpeedFactor() +
                                  static_cast<float>(mSpeed) * kPercent);
    }
    return true;
}

// Subtracts the same term beginEffect added, so other changes to the factor made in between stay.
void BattleEffectDOT::endEffect(Actor* actor, EffectDesc&) {
    if (mSpeed != 0) {
        actor->setMoveSpeedFactor(actor->getMoveSpeedFactor() -
                                  static_cast<float>(mSpeed) * kPercent);
    }
}

void BattleEffectDOT::update(Actor* actor, EffectDesc& desc) {
    // A period of 3 hits at time left 9, 6 and 3, but not at 8 or 7.
    if (desc.mTimeLeft % mDelta == 0)
        actor->onHit(mDamage, desc.mCasterIndex, desc.mSkillID, false);
}
