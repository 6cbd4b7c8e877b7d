/*
 * Takes away the act flag, then ends the cast and all movement; the end restores only the flag.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectStun.h"

#include "Projects/Skirmhost/Combat/Actor.h"

using Engine::Int32;

bool BattleEffectStun::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    actor->disableActionFlag(Actor::AF_CanAct);
    actor->endCastSkill();
    actor->stopAllMove();
    return true;
}

void BattleEffectStun::endEffect(Actor* actor, EffectDesc&) {
    actor->enableActionFlag(Actor::AF_CanAct);
}
