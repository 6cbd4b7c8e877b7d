/*
 * Heals the actor by a flat amount plus a share of its maximum HP. The instant flag chooses
 * between one heal in beginEffect and one in each update, never both.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectAddHP.h"

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Map/SaturatingCast.h"

using BattleParams::getInt;
using Engine::Int32;
using Engine::Int64;

void BattleEffectAddHP::startup(const Desc& desc, const BattleParams::Map& params) {
    BattleEffect::startup(desc, params);
    mHPPerUpdate = getInt(params, "hp", 0);
    mPercent = getInt(params, "percent", 0);
    mInstant = getInt(params, "instant", 0) != 0;
}

void BattleEffectAddHP::heal(Actor* actor) const {
    Int64 amount = mHPPerUpdate;
    // A negative percent drops the share and leaves the flat part. With hp 30, percent 5 and
    // maximum HP 2000 the heal is 30 + 100 = 130.
    if (mPercent >= 0) {
        const BattleAttribute* maxHP = actor->getAttrContainer().getAttr(BattleAttribute::T_MaxHP);
        // The product is formed in 64 bits because maximum HP times percent can exceed 32.
        const Int64 product = static_cast<Int64>(maxHP->getValue()) * mPercent;
        amount += truncateToInt32(static_cast<float>(product) * kPercent);
    }
    actor->onHeal(clampToInt32(amount), -1, -1, false);
}

bool BattleEffectAddHP::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    if (mInstant) heal(actor);
    return true;
}

void BattleEffectAddHP::update(Actor* actor, EffectDesc&) {
    if (!mInstant) heal(actor);
}
