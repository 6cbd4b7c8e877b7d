/*
 * Queues the game database's loads and payment requests and feeds the loaded rows to the world's
 * managers. A load call only queues a statement; its static callback runs later, inside update(),
 * and finds this object and the receiving manager through their getInstance(). Callbacks read the
 * packet strictly in column order, since it has no other way of telling values apart here. Failed
 * server loads are logged and the first one is kept in mLoadFailure. Payment requests take their
 * worker from the player's name, so that those of one player stay in order.
 */
#include "Projects/Worldhost/Persistence/GameDB.h"

#include <cstring>

#include "Engine/Database/DBPacket.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Social/FriendManager.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "Projects/Worldhost/WorldOutbox.h"

// The load callbacks are static and receive no object, so they reach the gateway through this
// pointer.
GameDB* GameDB::mInstance = nullptr;

namespace {

// Every statement of the game database, in the order it is registered. The texts are kept
// exactly as the stored procedures are called.
// The writes are upserts and deletes by row identity: one cut off by a lost connection runs
// again once the connection is back, so that a database restart loses no save.
constexpr Engine::DB::StatementRepeat kUpsert = Engine::DB::SR_SafeToRepeat;
// The second column tells whether the statement returns rows. Loads keep the default SR_Once and
// are not run again after a lost connection. Give a new write kUpsert only if running it twice
// leaves the same rows as running it once, and keep its placeholders in step with the code that
// adds the parameters.
const DBGateway::StatementRow kStatements[] = {
    {GameDB::ST_LoadAccAndName, true, "call loadAccAndName(?);"},
    {GameDB::ST_LoadPlayer, true, "call loadPlayer(?, ?);"},
    {GameDB::ST_SavePlayerBuyNum, false, "call saveBuyNum(?, ?, ?);", kUpsert},
    {GameDB::ST_SavePlayer, false,
     "call savePlayerData(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
     "?, ?, ?, ?, ?, ?, ?, ?, ?);",
     kUpsert},
    {GameDB::ST_SaveRole, false,
     "call saveRoleData(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
     kUpsert},
    {GameDB::ST_SavePet, false, "call savePetData(?, ?, ?, ?, ?, ?, ?);", kUpsert},
    {GameDB::ST_SaveItem, false, "call saveItemData(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
     kUpsert},
    {GameDB::ST_DeleteItem, false, "delete from `Item` where `UUID` = ?;", kUpsert},
    {GameDB::ST_SaveArenaInfo, false, "call saveArenaInfoData(?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
     kUpsert},
    {GameDB::ST_LoadAllArenaData, true, "call loadAllArenaData(?);"},
    {GameDB::ST_LoadAllFriends, true, "call loadAllFriends(?);"},
    {GameDB::ST_AddFriend, false, "call addFriend(?, ?, ?, ?, ?);", kUpsert},
    {GameDB::ST_RemoveFriend, false, "call removeFriend(?, ?, ?);", kUpsert},
    {GameDB::ST_LoadAllGuilds, true, "call loadAllGuilds(?);"},
    {GameDB::ST_SaveGuild, false, "call saveGuild(?, ?, ?, ?, ?, ?, ?, ?, ?,?, ?);", kUpsert},
    {GameDB::ST_SaveGuildEvent, false,
     "call saveGuildEvent(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);", kUpsert},
    {GameDB::ST_SaveGuildApplication, false,
     "call saveGuildApplication(?, ?, ?, ?, ?, ?, ?, ?, ?);", kUpsert},
    {GameDB::ST_SaveGuildMember, false,
     "call saveGuildMember(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);", kUpsert},
    {GameDB::ST_DeleteGuild, false, "call deleteGuild(?, ?);", kUpsert},
    {GameDB::ST_DeleteGuildEvent, false, "call deleteGuildEvent(?, ?);", kUpsert},
    {GameDB::ST_DeleteGuildApplication, false, "call deleteGuildApplication(?, ?, ?);", kUpsert},
    {GameDB::ST_DeleteGuildMember, false, "call deleteGuildMember(?, ?, ?);", kUpsert},
    {GameDB::ST_SelectGlobalData, true, "select * from `GlobalData`"},
    {GameDB::ST_SaveGlobalData, false, "call saveGlobalData(?, ?, ?, ?, ?);", kUpsert},
    {GameDB::ST_LoadPaySettled, true, "call loadPaySettled(?);"},
    {GameDB::ST_SettlePay, false, "call settlePay(?, ?, ?, ?, ?, ?, ?);", kUpsert},
    {GameDB::ST_SwitchArenaRank, false,
     "call switchArenaRank(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);", kUpsert},
};

}  // namespace

// The row count is taken from the table itself, so a row added there is registered without a
// change here. The table is static and therefore outlives the gateway, as the base class requires.
GameDB::GameDB()
    : DBGateway("GameDB", "game", kParamBufferSize, kResultBufferSize, kStatements,
                sizeof(kStatements) / sizeof(kStatements[0])),
      mAccAndNameLoaded(false) {
    mInstance = this;
}

GameDB::~GameDB() {
    // Stops the executor before mInstance is cleared and before this class's members are
    // destroyed; the base destructor's own shutdown() then finds nothing to do.
    shutdown();
    if (mInstance == this) mInstance = nullptr;
}

GameDB* GameDB::getInstance() { return mInstance; }

bool GameDB::beginQuery(SqlType statementID, Engine::UInt64 customParam,
                        Engine::DB::DBSystemCallback callback, Engine::Int32 workerID) {
    return DBGateway::beginQuery(statementID, customParam, callback, workerID);
}

void GameDB::onSaveData(bool, unsigned long, int, Engine::DB::DBPacket&) {}

void GameDB::onDeleteData(bool, unsigned long, int, Engine::DB::DBPacket&) {}

// The statements and row handlers of the loads and saves come with the persistence
// feature; until then nothing can be queued.
bool GameDB::loadServerRows(SqlType statementID, Engine::DB::DBSystemCallback callback) {
    // Worker -1 takes the next one in turn, so these loads have no fixed order among themselves.
    // When this fails nothing is queued and the callback will not come.
    if (!beginQuery(statementID, 0, callback, -1)) return false;
    mDBSystem.addParamInteger(mServerID);
    return mDBSystem.endQuery();
}

void GameDB::failLoad(const char* what) {
    mLogger.error("%s", what);
    // Keeps the first failure only: if accounts fail and then friends, both are logged but
    // mLoadFailure still names the accounts.
    if (mLoadFailure.empty()) mLoadFailure = what;
}

// True means that the request was queued, not that the rows are there; they arrive through the
// callback during a later update().
bool GameDB::loadAccountsAndNames() { return loadServerRows(ST_LoadAccAndName, &onLoadAccAndName); }

bool GameDB::loadAllArenaData() { return loadServerRows(ST_LoadAllArenaData, &onLoadAllArenaData); }

bool GameDB::loadAllFriends() { return loadServerRows(ST_LoadAllFriends, &onLoadAllFriends); }

void GameDB::onLoadAccAndName(bool isOk, unsigned long, int, Engine::DB::DBPacket& packet) {
    GameDB* db = getInstance();
    WorldOutbox* world = WorldOutbox::getInstance();
    // With either object gone the result is dropped unread, and mAccAndNameLoaded stays as it was.
    if (!db || !world) return;
    if (!isOk) {
        db->failLoad("Loading accounts and names failed.");
        return;
    }
    // Each result set starts with its row count and a negative count ends the packet. For example
    // 2, two rows, 0 and then -1 adds two accounts, passes over an empty set and stops.
    for (Engine::Int32 rows = readInt(packet); rows >= 0; rows = readInt(packet)) {
        for (Engine::Int32 i = 0; i < rows; ++i) {
            readText(packet);  // the character's UUID
            const std::string account = readText(packet);
            const std::string name = readText(packet);
            const Engine::Int32 oldServerID = readInt(packet);
            world->addAccount(account.c_str(), name.c_str(), oldServerID);
        }
    }
    // Reached only after a successful load; the failure branch returns earlier and leaves the flag
    // false.
    db->mAccAndNameLoaded = true;
}

void GameDB::onLoadAllArenaData(bool isOk, unsigned long, int, Engine::DB::DBPacket& packet) {
    GameDB* db = getInstance();
    Arena* arena = Arena::getInstance();
    if (!db || !arena) return;
    // Unlike the accounts load, a failure does not return here: the row count becomes -1, the loop
    // is skipped and the arena still leaves its loading state. mLoadFailure is what tells a failed
    // load from an empty arena.
    if (!isOk) db->failLoad("Loading arena data failed.");
    Engine::Int32 step = 0;
    for (Engine::Int32 rows = isOk ? readInt(packet) : -1; rows >= 0; rows = readInt(packet)) {
        if (step++ != 0) break;  // later sets are not read
        for (Engine::Int32 i = 0; i < rows; ++i) {
            Arena::Info info;
            // Unused columns must still be read, or every later value of the row would shift by
            // one.
            readInt(packet);  // server id
            info.mRank = readInt(packet);
            readText(packet, info.mUUID, sizeof(info.mUUID));
            readText(packet, info.mAccount, sizeof(info.mAccount));
            readText(packet, info.mName, sizeof(info.mName));
            info.mIsRobot = readInt(packet) != 0;
            info.mLevel = readInt(packet);
            info.mIcon = readInt(packet);
            info.mBattlePoint = readInt(packet);
            info.mVip = readInt(packet);
            info.mModified = false;
            info.mValid = true;
            arena->addPlayer(info);
        }
    }
    arena->setLoading(false);
}

void GameDB::onLoadAllFriends(bool isOk, unsigned long, int, Engine::DB::DBPacket& packet) {
    GameDB* db = getInstance();
    FriendManager* friends = FriendManager::getInstance();
    if (!db || !friends) return;
    // As with the arena, a failure reads no rows but still ends the loading state below.
    if (!isOk) db->failLoad("Loading friend data failed.");
    Engine::Int32 step = 0;
    for (Engine::Int32 rows = isOk ? readInt(packet) : -1; rows >= 0; rows = readInt(packet)) {
        // The first set holds the friend pairs, of which only the two names are used; the second
        // holds the details of the characters. The step counter tells them apart, so the order of
        // the sets matters.
        if (step == 0) {
            for (Engine::Int32 i = 0; i < rows; ++i) {
                readText(packet);  // uuid
                const std::string name = readText(packet);
                readText(packet);  // other uuid
                const std::string otherName = readText(packet);
                friends->addFriendOnly(name.c_str(), otherName.c_str());
            }
        } else if (step == 1) {
            for (Engine::Int32 i = 0; i < rows; ++i) {
                FriendManager::Info info;
                info.mUUID = readText(packet);
                info.mAccount = readText(packet);
                info.mName = readText(packet);
                info.mGuildName = readText(packet);
                // The narrow fields keep the low bits of their columns.
                info.mIcon = static_cast<Engine::Int8>(readInt(packet));
                // Only 16 bits fit: a column value of 70000 would be kept as 4464.
                info.mLevel = static_cast<Engine::Int16>(readInt(packet));
                info.mVipLevel = static_cast<Engine::Int16>(readInt(packet));
                info.mBattlePoint = 0;
                friends->addInfo(info);
            }
        } else {
            break;  // later sets are not read
        }
        ++step;
    }
    friends->setLoading(false);
}

void GameDB::update() { DBGateway::update(); }

bool GameDB::hasLoadOfflinePlayerResult(OfflinePlayerInfo& info) {
    // Results leave in the order they were added, one per call; info is left untouched when there
    // is none.
    if (mOfflineResults.empty()) return false;
    info = mOfflineResults.front();
    mOfflineResults.pop_front();
    return true;
}

// ---- Payment ledger ----
bool GameDB::loadPaySettled(const char* playerName, const char* transactionID,
                            Engine::UInt64 customParam, Engine::DB::DBSystemCallback callback) {
    // Uses the same name hash as settlePay(), so a check queued after a settlement of the same
    // player runs after it on the same worker.
    if (!beginQuery(ST_LoadPaySettled, customParam, callback, hashUUIDForDBSystem(playerName))) {
        return false;
    }
    mDBSystem.addParamString(transactionID);
    return mDBSystem.endQuery();
}

bool GameDB::settlePay(Player* player, const char* transactionID, Engine::Int32 amount,
                       Engine::UInt64 customParam, Engine::DB::DBSystemCallback callback) {
    // The null test must come first, because choosing the worker already reads the player's name.
    if (player == nullptr ||
        !beginQuery(ST_SettlePay, customParam, callback, hashUUIDForDBSystem(player->getName()))) {
        return false;
    }
    // The seven parameters follow the placeholders of settlePay in order. The player's money and
    // VIP level are sent as they stand now, not as increments, so a repeated request carries the
    // same values; changes made after this call are not part of it.
    mDBSystem.addParamString(transactionID);
    mDBSystem.addParamInteger(mServerID);
    mDBSystem.addParamString(player->getUUID());
    mDBSystem.addParamInteger(amount);
    mDBSystem.addParamInteger(player->getGoldMoney());
    mDBSystem.addParamInteger(player->getGoldMoneyPurchased());
    mDBSystem.addParamInteger(player->getVipLevel());
    return mDBSystem.endQuery();
}

Engine::Int32 GameDB::readPaySettled(Engine::DB::DBPacket& packet) {
    // No row, or a negative count, gives -1; otherwise the first integer of the first row is
    // returned and the rest stays unread. The count must be consumed first, as it precedes the row
    // in the packet.
    const Engine::Int32 rows = readInt(packet);
    if (rows < 1) return -1;
    return readInt(packet);
}
