#pragma once

#include <deque>
#include <string>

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

    // Statement ids of the game database. Ids 0, 23 and 24 are never registered: a request
    // for them fails at once.
    enum SqlType {
        ST_Unknown = 0,
        ST_LoadAccAndName = 1,
        ST_LoadPlayer = 2,
        ST_SavePlayer = 3,
        ST_SaveRole = 4,
        ST_SavePet = 5,
        ST_SaveItem = 6,
        ST_DeleteItem = 7,
        ST_SavePlayerBuyNum = 8,
        ST_SaveArenaInfo = 9,
        ST_LoadAllArenaData = 10,
        ST_LoadAllFriends = 11,
        ST_AddFriend = 12,
        ST_RemoveFriend = 13,
        ST_LoadAllGuilds = 14,
        ST_SaveGuild = 15,
        ST_SaveGuildEvent = 16,
        ST_SaveGuildApplication = 17,
        ST_SaveGuildMember = 18,
        ST_DeleteGuild = 19,
        ST_DeleteGuildEvent = 20,
        ST_DeleteGuildApplication = 21,
        ST_DeleteGuildMember = 22,
        ST_CreateGuildBattle = 23,
        ST_CreateGlobalData = 24,
        ST_SelectGlobalData = 25,
        ST_SaveGlobalData = 26,
        ST_LoadPaySettled = 27,
        ST_SettlePay = 28,
    };

    GameDB();
    ~GameDB();

    static GameDB* getInstance();

    // Opens a request for one of the statements above (workerID -1: the next worker in
    // turn); false, with nothing queued and no callback to come, for an id that is not
    // registered or a worker out of range. After true: the parameters in placeholder order,
    // then endQuery().
    [[nodiscard]] bool beginQuery(SqlType statementID, Engine::UInt64 customParam,
                                  Engine::DB::DBSystemCallback callback, Engine::Int32 workerID);
    bool addParamInteger(Engine::Int32 value) { return mDBSystem.addParamInteger(value); }
    bool addParamString(const char* value) { return mDBSystem.addParamString(value); }
    bool addParamBlob(const char* data, Engine::Int32 length) {
        return mDBSystem.addParamBlob(data, length);
    }
    [[nodiscard]] bool endQuery() { return mDBSystem.endQuery(); }

    // Completions of every write: the outcome is not looked at (the worker has logged a
    // failed statement).
    static void onSaveData(bool isOk, unsigned long customParam, int statementID,
                           Engine::DB::DBPacket& packet);
    static void onDeleteData(bool isOk, unsigned long customParam, int statementID,
                             Engine::DB::DBPacket& packet);

    // Start-up loads: each queues one query of this server's rows. Accounts and names go to
    // the world server (isAccAndNameLoaded turns true), the ranking to the arena, relations and
    // display data to the friend manager; the arena's and friend manager's loading flags are
    // cleared once the answer is handled. A query that fails is recorded in getLoadFailure,
    // so that start-up stops instead of waiting or going on with an empty set that later
    // saves would write over.
    [[nodiscard]] bool loadAccountsAndNames();
    bool isAccAndNameLoaded() const { return mAccAndNameLoaded; }
    [[nodiscard]] bool loadAllArenaData();
    [[nodiscard]] bool loadAllFriends();
    // Why a start-up load failed; empty while none has.
    const std::string& getLoadFailure() const { return mLoadFailure; }

    static void onLoadAccAndName(bool isOk, unsigned long customParam, int statementID,
                                 Engine::DB::DBPacket& packet);
    static void onLoadAllArenaData(bool isOk, unsigned long customParam, int statementID,
                                   Engine::DB::DBPacket& packet);
    static void onLoadAllFriends(bool isOk, unsigned long customParam, int statementID,
                                 Engine::DB::DBPacket& packet);
    [[nodiscard]] bool loadAllGuilds();
    [[nodiscard]] bool loadOfflinePlayer(const char* name, OfflinePlayerLoadOp opType,
                                         Engine::Int32 param0, Engine::Int32 param1,
                                         Engine::Int32 param2, Engine::Int32 param3);
    // Hands finished results to their owners (DBGateway::update), then reports the
    // start-up loads queued since the last call as finished.
    void update();
    // Moves the oldest finished off-line load into info; false when none waits.
    bool hasLoadOfflinePlayerResult(OfflinePlayerInfo& info);

    // The payment ledger. Both run on the worker of the player's name, so that they stay in
    // order with the player's other rows. loadPaySettled answers one row: the number of
    // ledger rows of the transaction id. settlePay records the id and writes the player's
    // gold money, purchased gold and VIP level in one transaction; an id already recorded
    // changes nothing. False when nothing could be queued.
    [[nodiscard]] bool loadPaySettled(const char* playerName, const char* transactionID,
                                      Engine::UInt64 customParam,
                                      Engine::DB::DBSystemCallback callback);
    [[nodiscard]] bool settlePay(Player* player, const char* transactionID, Engine::Int32 amount,
                                 Engine::UInt64 customParam, Engine::DB::DBSystemCallback callback);
    // The settled count of a loadPaySettled answer; -1 when it carries no row.
    static Engine::Int32 readPaySettled(Engine::DB::DBPacket& packet);

    [[nodiscard]] bool savePlayer(Engine::Int32 clientID, Player* player);
    [[nodiscard]] bool savePlayerOnly(Engine::Int32 clientID, Player* player);
    [[nodiscard]] bool saveRoleOnly(Engine::Int32 userData, Role* role);
    void saveArenaInfoOnly(Arena::Info& info);

    // Initial sizes of the executor's request queues and result stream, in bytes.
    static constexpr Engine::Int32 kParamBufferSize = 1048576;
    static constexpr Engine::Int32 kResultBufferSize = 4194304;

private:
    // Queues a start-up load of this server's rows.
    bool loadServerRows(SqlType statementID, Engine::DB::DBSystemCallback callback);
    void failLoad(const char* what);

    static GameDB* mInstance;

    bool mAccAndNameLoaded;
    std::string mLoadFailure;
    std::deque<OfflinePlayerInfo> mOfflineResults;

    // Start-up loads asked for and not yet reported (the stored rows come with the
    // persistence feature; until then each load finds no rows).
    bool mGuildsPending = false;
};
