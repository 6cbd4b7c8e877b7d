#pragma once

#include "Projects/Worldhost/ShutdownWorld.h"

class Worldhost;

// The shutdown's view of the running world server: its player pool, guild registry, arena
// and game database. Main thread only, while the world lock is held.
class LiveShutdownWorld : public ShutdownWorld {
public:
    explicit LiveShutdownWorld(Worldhost& app) : mApp(app) {}

    std::vector<Engine::Int32> getPlayerIndices() override;
    bool hasPlayer(Engine::Int32 index) override;
    Engine::Int32 getPlayerClientID(Engine::Int32 index) override;
    void sendShutdownNotice(Engine::Int32 clientID) override;
    void takePlayerOffline(Engine::Int32 index) override;
    void savePlayer(Engine::Int32 index) override;
    std::vector<Engine::Int32> getGuildSlots() override;
    Engine::Int32 getGuildMemberCount(Engine::Int32 slot) override;
    void saveGuild(Engine::Int32 slot) override;
    Engine::Int32 getArenaMaxRank() override;
    void saveArenaRank(Engine::Int32 rank) override;
    void drainGameDB() override;

private:
    Worldhost& mApp;
};
