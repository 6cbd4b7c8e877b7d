#pragma once

#include <deque>

#include "Engine/ConsoleLogger.h"
#include "Engine/Database/DBSystem.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Arena.h"
#include "Projects/Worldhost/OfflinePlayerLoadOp.h"

class Player;
class Role;

// The game database gateway: loads and saves world objects through the asynchronous query
// executor. Main thread only: results reach their callbacks only inside update().
class GameDB {
public:
    // One off-line player load, request and result.
    struct OfflinePlayerInfo {
        static constexpr Engine::Int32 kNameSize = 64;
        static constexpr Engine::Int32 kParamCount = 4;
        bool mIsOk = false;
        Engine::Int32 mOpType = OPLO_ForLogin;
        Engine::Int32 mParams[kParamCount] = {};
        Engine::Int32 mPlayerIndex = -1;
        char mName[kNameSize] = {};
    };

    GameDB();
    ~GameDB();
    GameDB(const GameDB&) = delete;
    GameDB& operator=(const GameDB&) = delete;

    static GameDB* getInstance();

    // Starts the executor with workerNum workers; false, with nothing further logged here,
    // when it cannot start.
    [[nodiscard]] bool startup(Engine::Int32 serverID, Engine::Int32 workerNum,
                               const char* hostname, const char* username, const char* password,
                               const char* database, Engine::Int32 hostport);
    // Hands every finished result to its callback.
    void update();
    // Runs what is queued and stops the workers; harmless when never started.
    void shutdown();

    // The worker of an object: its owner's name hash modulo the worker count.
    Engine::Int32 getWorkerID(Engine::UInt32 hash) const;

    [[nodiscard]] bool loadAccountsAndNames();
    bool isAccAndNameLoaded() const { return mAccAndNameLoaded; }
    [[nodiscard]] bool loadAllArenaData();
    [[nodiscard]] bool loadAllFriends();
    [[nodiscard]] bool loadAllGuilds();
    [[nodiscard]] bool loadOfflinePlayer(const char* name, OfflinePlayerLoadOp opType,
                                         Engine::Int32 param0, Engine::Int32 param1,
                                         Engine::Int32 param2, Engine::Int32 param3);
    // Moves the oldest finished off-line load into info; false when none waits.
    bool hasLoadOfflinePlayerResult(OfflinePlayerInfo& info);

    [[nodiscard]] bool savePlayer(Engine::Int32 clientID, Player* player);
    [[nodiscard]] bool savePlayerOnly(Engine::Int32 clientID, Player* player);
    [[nodiscard]] bool saveRoleOnly(Engine::Int32 userData, Role* role);
    void saveArenaInfoOnly(Arena::Info& info);

    bool isStarted() const { return mStarted; }

    // Initial sizes of the executor's request queues and result stream, in bytes.
    static constexpr Engine::Int32 kParamBufferSize = 1048576;
    static constexpr Engine::Int32 kResultBufferSize = 4194304;

private:
    static GameDB* mInstance;

    Engine::ConsoleLogger mLogger;
    Engine::DB::DBSystem mDBSystem;
    Engine::Int32 mServerID;
    Engine::Int32 mWorkerNum;
    bool mStarted;
    bool mAccAndNameLoaded;
    std::deque<OfflinePlayerInfo> mOfflineResults;
};
