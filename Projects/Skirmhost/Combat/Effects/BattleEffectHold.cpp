/*
 * Stops the actor where it stands and takes away its move flag until the effect ends.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectHold.h"

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/ICombatGame.h"

using Engine::Int32;

bool BattleEffectHold::beginEffect(Actor* actor, EffectDesc&, BattleAttribute&) {
    // Without a battle only the stop is skipped; the flag is still cleared.
    if (actor->getGame() != nullptr) actor->getGame()->actorStopMove(actor, actor->getPosition());
    actor->disableActionFlag(Actor::AF_CanMove);
    return true;
}

void BattleEffectHold::endEffect(Actor* actor, EffectDesc&) {
    actor->enableActionFlag(Actor::AF_CanMove);
}
