#pragma once

#include <map>

#include "Engine/Types.h"

// Receives the battle events that the broker client (Skirmbroker) reads from the battle
// broker. Called on the main thread, inside the frame. No data; the slot order is fixed.
// Never deleted through this interface.
class BattleHandler {
public:
    virtual void onBGStartGame(Engine::Int32, bool, const char*, Engine::Int32) = 0;
    virtual void onBGEndGame(Engine::Int32, bool) = 0;
    virtual void onBGGameOver(Engine::Int32, Engine::Int32) = 0;
    virtual void onBGGameDataSync(Engine::Int32, const char*, Engine::Int32) = 0;
    virtual void onBGPlayerJoinGame(Engine::Int32, const char*, Engine::Int32, const char*,
                                    Engine::Int32) = 0;
    virtual void onBGPlayerQuitGame(Engine::Int32, const char*, Engine::Int32,
                                    std::map<Engine::Int32, float>&) = 0;
    virtual void onBGPlayerDead(Engine::Int32, const char*) = 0;
    virtual void onBGPlayerRequestRevive(Engine::Int32, const char*, const char*, const char*,
                                         Engine::Int32) = 0;
    virtual void onBGPlayerRevive(Engine::Int32, const char*, Engine::Int32) = 0;
    virtual void onBGActorDead(Engine::Int32, const char*, const char*, Engine::Int32) = 0;
    virtual void onBGPlayerBuff(Engine::Int32, const char*, Engine::Int32, Engine::Int32) = 0;
};
