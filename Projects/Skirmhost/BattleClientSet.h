#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Engine/Types.h"
#include "Include/MultiList.h"
#include "Projects/Skirmhost/BattleClient.h"

// Fixed pool of player connection slots, sized once at start-up. Guarded by
// Skirmhost::mGameClientsMutex.
class BattleClientSet {
public:
    BattleClientSet();
    ~BattleClientSet();
    BattleClientSet(const BattleClientSet&) = delete;
    BattleClientSet& operator=(const BattleClientSet&) = delete;

    static BattleClientSet* getInstance() { return mInstance; }

    // False when started already or maxClients < 1.
    [[nodiscard]] bool startup(Engine::Int32 maxClients);
    // A free slot for the connection, or -1 (negative id, pool not started or full).
    Engine::Int32 addClient(Engine::Int32 clientID);
    BattleClient* getClient(Engine::Int32 slot);
    BattleClient* getClientByClientID(Engine::Int32 clientID);
    void removeClient(Engine::Int32 slot);

private:
    static BattleClientSet* mInstance;

    std::vector<BattleClient> mClients;
    std::unique_ptr<Engine::MultiList<int>> mIndices;
    Engine::Int32 mMaxClients = 0;
    std::map<Engine::Int32, Engine::Int32> mClientByClientID;  // connection id -> slot
};
