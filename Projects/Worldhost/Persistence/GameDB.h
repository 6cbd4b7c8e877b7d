#pragma once

#include <deque>

#include "Engine/Types.h"
#include "Projects/Worldhost/Persistence/DBGateway.h"
#include "Projects/Worldhost/Persistence/OfflinePlayerLoadOp.h"
#include "Projects/Worldhost/Scenes/Arena.h"

class Player;
class Role;

// The game database gateway: loads and saves world objects through the asynchronous query
// executor. Main thread only: results reach their callbacks only inside update().
class GameDB : public DBGateway {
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

    static GameDB* getInstance();

    // DBGateway::startup that also keeps the worker count for getWorkerID.
    [[nodiscard]] bool startup(Engine::Int32 serverID, Engine::Int32 workerNum,
                               const char* hostname, const char* username, const char* password,
                               const char* database, Engine::Int32 hostport);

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
    // Hands finished results to their owners (DBGateway::update), then reports the
    // start-up loads queued since the last call as finished.
    void update();
    // Moves the oldest finished off-line load into info; false when none waits.
    bool hasLoadOfflinePlayerResult(OfflinePlayerInfo& info);

    [[nodiscard]] bool savePlayer(Engine::Int32 clientID, Player* player);
    [[nodiscard]] bool savePlayerOnly(Engine::Int32 clientID, Player* player);
    [[nodiscard]] bool saveRoleOnly(Engine::Int32 userData, Role* role);
    void saveArenaInfoOnly(Arena::Info& info);

    // Initial sizes of the executor's request queues and result stream, in bytes.
    static constexpr Engine::Int32 kParamBufferSize = 1048576;
    static constexpr Engine::Int32 kResultBufferSize = 4194304;

private:
    static GameDB* mInstance;

    Engine::Int32 mWorkerNum;
    bool mAccAndNameLoaded;
    std::deque<OfflinePlayerInfo> mOfflineResults;

    // Start-up loads asked for and not yet reported (the stored rows come with the
    // persistence feature; until then each load finds no rows).
    bool mAccAndNamePending = false;
    bool mArenaPending = false;
    bool mFriendsPending = false;
    bool mGuildsPending = false;
};
