#include <map>

#include "Projects/Worldhost/Worldhost.h"

// Battle events from the broker client.

void Worldhost::onBGStartGame(Engine::Int32, bool, const char*, Engine::Int32) {}
void Worldhost::onBGEndGame(Engine::Int32, bool) {}
void Worldhost::onBGGameOver(Engine::Int32, Engine::Int32) {}
void Worldhost::onBGGameDataSync(Engine::Int32, const char*, Engine::Int32) {}
void Worldhost::onBGPlayerJoinGame(Engine::Int32, const char*, Engine::Int32, const char*,
                                   Engine::Int32) {}
void Worldhost::onBGPlayerQuitGame(Engine::Int32, const char*, Engine::Int32,
                                   std::map<Engine::Int32, float>&) {}
void Worldhost::onBGPlayerDead(Engine::Int32, const char*) {}
void Worldhost::onBGPlayerRequestRevive(Engine::Int32, const char*, const char*, const char*,
                                        Engine::Int32) {}
void Worldhost::onBGActorDead(Engine::Int32, const char*, const char*, Engine::Int32) {}
void Worldhost::onBGPlayerRevive(Engine::Int32, const char*, Engine::Int32) {}
void Worldhost::onBGPlayerBuff(Engine::Int32, const char*, Engine::Int32, Engine::Int32) {}
