/*
 * Roots an actor by stopping its movement where it stands and then withdrawing AF_CanMove, which
 * the end of the effect gives back.
 */
#include "Projects/Skirmhost/BattleEffectHold.h"

#include "Projects/Skirmhost/Actor.h"
#include "Projects/Skirmhost/Game.h"

using Engine::Int32;

bool BattleEffectHold::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    if (actor->getGame() != nullptr) actor->getGame()->actorStopMove(actor, actor->getPosition());
    actor->disableActionFlag(Actor::AF_CanMove);
    return true;
}

void BattleEffectHold::endEffect(Actor* actor, EffectDesc&) {
    actor->enableActionFlag(Actor::AF_CanMove);
}
