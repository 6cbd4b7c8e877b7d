#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Persistence/OfflinePlayerLoadOp.h"

// Where the world queues loads of players by name and collects the finished ones: the game
// database by default (GameDB::loadOfflinePlayer, GameDB::hasLoadOfflinePlayerResult); a
// replacement is handed to Worldhost::setOfflinePlayerLoads. Main thread only.
class OfflinePlayerLoads {
public:
    virtual ~OfflinePlayerLoads() = default;

    // Queues the load; false when it cannot be queued.
    virtual bool loadOfflinePlayer(const char* name, OfflinePlayerLoadOp opType,
                                   Engine::Int32 param0, Engine::Int32 param1, Engine::Int32 param2,
                                   Engine::Int32 param3) = 0;
    // Moves the oldest finished load into info; false when none waits.
    virtual bool hasLoadOfflinePlayerResult(GameDB::OfflinePlayerInfo& info) = 0;
};
