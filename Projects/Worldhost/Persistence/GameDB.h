#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Types.h"
#include "Projects/Worldhost/Persistence/DBGateway.h"
#include "Projects/Worldhost/Persistence/OfflinePlayerLoadOp.h"
#include "Projects/Worldhost/Scenes/Arena.h"

class Guild;
class GuildMember;
class Item;
class Pet;
class Player;
class Role;
struct GuildApplication;
struct GuildEvent;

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
        ST_SwitchArenaRank = 29,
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
    // Guilds with their members, events and applications go to the guild set, whose loading
    // flag is cleared once the answer is handled.
    [[nodiscard]] bool loadAllGuilds();
    static void onLoadAllGuilds(bool isOk, unsigned long customParam, int statementID,
                                Engine::DB::DBPacket& packet);

    // Queues the load of the player of that name (one query per name: a request made while
    // that name's query runs joins it). Each request gets one result record, in request
    // order: mIsOk false when the query failed or the stored player could not be built;
    // mIsOk true with mPlayerIndex -1 only when no such player is stored. False when the
    // query could not be queued; then no result comes. Request ids count from 1.
    [[nodiscard]] bool loadOfflinePlayer(const char* name, OfflinePlayerLoadOp opType,
                                         Engine::Int32 param0, Engine::Int32 param1,
                                         Engine::Int32 param2, Engine::Int32 param3);
    static void onLoadOfflinePlayer(bool isOk, unsigned long customParam, int statementID,
                                    Engine::DB::DBPacket& packet);
    // Hands finished results to their owners.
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

    // ---- World-object savers ----
    // Each reads the object at once and queues one request per row; nothing waits for the
    // database. True when every request was queued and, for rows with script state, the
    // state was produced. A state that cannot be produced (a script error, or more than
    // kScriptStateCapacity bytes) is logged with the object's kind and UUID and sent empty,
    // which keeps the stored state; the rest of the row is saved. clientID comes back to the
    // completion unchanged (-1: no client).

    // The player row, its 17 buy counts, its roles, pets and items (bag items in slot order
    // up to the first locked slot, then per role the worn items and their casket stones
    // position by position), all on the player's worker, every row whatever became of the
    // ones before; false without the item, role or pet pool (nothing queued).
    [[nodiscard]] bool savePlayer(Engine::Int32 clientID, Player* player);
    [[nodiscard]] bool savePlayerOnly(Engine::Int32 clientID, Player* player);
    [[nodiscard]] bool savePlayerBuyNumOnly(Engine::Int32 clientID, Player* player,
                                            Engine::Int32 buyType);
    [[nodiscard]] bool saveRoleOnly(Engine::Int32 userData, Role* role);
    [[nodiscard]] bool savePetOnly(Engine::Int32 clientID, Pet* pet);
    [[nodiscard]] bool saveItemOnly(Engine::Int32 clientID, Item* item);
    // False for no item.
    [[nodiscard]] bool deleteItem(Engine::Int32 clientID, Item* item);
    // Clears the entry's mModified once its row is queued. Every arena write goes to one
    // worker, so that the ladder's rows are written in the order they were changed.
    bool saveArenaInfoOnly(Arena::Info& info);
    // Both places in one transaction (a rank switch); clears both mModified once queued.
    bool switchArenaInfo(Arena::Info& info, Arena::Info& other);
    // One direction of a friendship (name has otherName as a friend), on the worker of name.
    [[nodiscard]] bool addFriend(const char* name, const char* otherName);
    [[nodiscard]] bool removeFriend(const char* name, const char* otherName);
    // The guild row, then its members, applications and events (oldest first); nothing more
    // when the guild row cannot be queued (a failed script state does not stop the rest).
    // Every row of a guild goes to the worker of the guild's name, so that they run in the
    // order they were queued and the events keep the guild's order when stored.
    [[nodiscard]] bool saveGuild(Guild* guild);
    [[nodiscard]] bool saveGuildOnly(Guild* guild);
    [[nodiscard]] bool saveGuildMemberOnly(GuildMember* member);
    [[nodiscard]] bool saveGuildEventOnly(Guild* guild, const GuildEvent* event);
    [[nodiscard]] bool saveGuildApplicationOnly(Guild* guild, const GuildApplication* application);
    [[nodiscard]] bool deleteGuild(Guild* guild);
    // Deletes the member's row only while it still names the member's guild.
    [[nodiscard]] bool deleteGuildMember(GuildMember* member);
    // With the event's guild, on the guild's worker (after the event's own save); false
    // without the guild.
    [[nodiscard]] bool deleteGuildEvent(const GuildEvent* event, const Guild* guild);
    [[nodiscard]] bool deleteGuildApplication(Guild* guild, const GuildApplication* application);

    // The largest script state of one object, in bytes.
    static constexpr Engine::Int32 kScriptStateCapacity = 2097152;
    // Rows bagSize counts and savePlayer walks at most.
    static constexpr Engine::Int32 kBagSlots = 300;
    // ---- End of the world-object savers ----

    // Initial sizes of the executor's request queues and result stream, in bytes.
    static constexpr Engine::Int32 kParamBufferSize = 52428800;
    static constexpr Engine::Int32 kResultBufferSize = 104857600;

private:
    // The nine values of a place after the server id, in the procedures' order.
    void addArenaParams(const Arena::Info& info);
    // How a stored player record turned out.
    enum PlayerLoadOutcome {
        PLO_Built,     // the player is in memory
        PLO_NotFound,  // no such player is stored
        PLO_Failed,    // a stored player that could not be built; nothing is left behind
    };

    // Builds the player of a loadPlayer answer into the pools; its pool index, or -1 with
    // the reason in outcome.
    Engine::Int32 _onLoadPlayer(Engine::DB::DBPacket& packet, PlayerLoadOutcome& outcome);
    // Queues the delete of one item row on the worker of its owner's hash.
    bool deleteItemRow(const char* uuid, Engine::UInt32 hash);

    // Queues a start-up load of this server's rows.
    bool loadServerRows(SqlType statementID, Engine::DB::DBSystemCallback callback);
    void failLoad(const char* what);

    static GameDB* mInstance;

    // The guild row; queued tells whether it went into the queue.
    bool saveGuildRow(Guild* guild, bool& queued);
    // Savers: the script-state buffer, all zeros beyond mScriptStateUsed.
    template <typename SaveState>
    Engine::Int32 produceScriptState(const char* kind, const char* key, SaveState save, bool& ok);
    std::vector<char> mScriptState;
    Engine::Int32 mScriptStateUsed = 0;

    bool mAccAndNameLoaded;
    std::string mLoadFailure;
    // Off-line player loads. Finished results, oldest first.
    std::deque<OfflinePlayerInfo> mOfflineResults;
    // Requested name (in full) -> the ids waiting for its running query, the id that started
    // it first.
    std::unordered_map<std::string, std::vector<Engine::Int32>> mOfflineLoading;
    // Id that started a query -> the name it asked for, as requested: the answer is matched
    // by it, whatever the stored name's case or length.
    std::unordered_map<Engine::Int32, std::string> mOfflineQueryNames;
    // Request id -> request without a result yet.
    std::unordered_map<Engine::Int32, OfflinePlayerInfo> mOfflinePlayerInfoRequest;
    // The last request id given out.
    Engine::Int32 mOfflinePlayerOpCounter = 0;
};
