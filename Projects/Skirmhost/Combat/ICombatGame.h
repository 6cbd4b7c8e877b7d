#pragma once

#include <vector>

#include "Engine/Types.h"

class Actor;
class BattleSkillObject;
class Map;
class Vector2;

// The battle that actors, skills, skill objects and effects act in and report to; the game
// implements it. Main thread only.
class ICombatGame {
public:
    virtual ~ICombatGame() = default;

    virtual Actor* getActor(Engine::Int32 index) = 0;
    // The actors in play, in ascending index.
    virtual const std::vector<Actor*>& getAllActors() = 0;
    virtual Map* getMap() const = 0;
    virtual void actorStopMove(Actor* actor, const Vector2& curPosition) = 0;
    virtual void addSkillObject(BattleSkillObject* obj) = 0;
    // The object leaves the battle at the start of its next frame.
    virtual void removeSkillObject(BattleSkillObject* obj) = 0;

    virtual void notifyDamage(Engine::Int32 casterIndex, Engine::Int32 targetIndex,
                              Engine::Int32 skillID, Engine::Int32 curHP, Engine::Int32 damage,
                              bool critical) = 0;
    virtual void notifyHeal(Engine::Int32 casterIndex, Engine::Int32 targetIndex,
                            Engine::Int32 skillID, Engine::Int32 curHP, Engine::Int32 heal,
                            bool critical) = 0;
    virtual void notifyDefenseState(Engine::Int32 casterIndex, Engine::Int32 targetIndex,
                                    Engine::Int32 state) = 0;
    virtual void notifyCooldown(Engine::Int32 playerIndex, Engine::Int32 actorClass,
                                Engine::Int32 skillID, Engine::Int32 cooldownTime) = 0;
    virtual void notifyActorDead(Engine::Int32 casterIndex, Engine::Int32 targetIndex,
                                 Engine::Int32 actorClass) = 0;

    // The server frame now running; 0 while no server runs.
    virtual Engine::Int64 getCurServerFrame() const = 0;
    // Writes the killer's name and guild name on the victim's participant; nothing when either
    // participant is unknown.
    virtual void recordKiller(Engine::Int32 killerPlayerIndex, Engine::Int32 victimPlayerIndex) = 0;
};
