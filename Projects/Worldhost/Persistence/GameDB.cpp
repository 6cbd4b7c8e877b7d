#include "Projects/Worldhost/Persistence/GameDB.h"

GameDB* GameDB::mInstance = nullptr;

namespace {

struct StatementRow {
    GameDB::SqlType mID;
    bool mHasResult;
    const char* mSql;
};

// Every statement of the game database, in the order it is registered. The texts are kept
// exactly as the stored procedures are called.
const StatementRow kStatements[] = {
    {GameDB::ST_LoadAccAndName, true, "call loadAccAndName(?);"},
    {GameDB::ST_LoadPlayer, true, "call loadPlayer(?, ?);"},
    {GameDB::ST_SavePlayerBuyNum, false, "call saveBuyNum(?, ?, ?);"},
    {GameDB::ST_SavePlayer, false,
     "call savePlayerData(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
     "?, ?, ?, ?, ?, ?, ?, ?, ?);"},
    {GameDB::ST_SaveRole, false,
     "call saveRoleData(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"},
    {GameDB::ST_SavePet, false, "call savePetData(?, ?, ?, ?, ?, ?, ?);"},
    {GameDB::ST_SaveItem, false, "call saveItemData(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"},
    {GameDB::ST_DeleteItem, false, "delete from `Item` where `UUID` = ?;"},
    {GameDB::ST_SaveArenaInfo, false, "call saveArenaInfoData(?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"},
    {GameDB::ST_LoadAllArenaData, true, "call loadAllArenaData(?);"},
    {GameDB::ST_LoadAllFriends, true, "call loadAllFriends(?);"},
    {GameDB::ST_AddFriend, false, "call addFriend(?, ?, ?, ?, ?);"},
    {GameDB::ST_RemoveFriend, false, "call removeFriend(?, ?, ?);"},
    {GameDB::ST_LoadAllGuilds, true, "call loadAllGuilds(?);"},
    {GameDB::ST_SaveGuild, false, "call saveGuild(?, ?, ?, ?, ?, ?, ?, ?, ?,?, ?);"},
    {GameDB::ST_SaveGuildEvent, false,
     "call saveGuildEvent(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"},
    {GameDB::ST_SaveGuildApplication, false,
     "call saveGuildApplication(?, ?, ?, ?, ?, ?, ?, ?, ?);"},
    {GameDB::ST_SaveGuildMember, false,
     "call saveGuildMember(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"},
    {GameDB::ST_DeleteGuild, false, "call deleteGuild(?, ?);"},
    {GameDB::ST_DeleteGuildEvent, false, "call deleteGuildEvent(?, ?);"},
    {GameDB::ST_DeleteGuildApplication, false, "call deleteGuildApplication(?, ?, ?);"},
    {GameDB::ST_DeleteGuildMember, false, "call deleteGuildMember(?, ?);"},
    {GameDB::ST_SelectGlobalData, true, "select * from `GlobalData`"},
    {GameDB::ST_SaveGlobalData, false, "call saveGlobalData(?, ?, ?, ?, ?);"},
};

}  // namespace

GameDB::GameDB()
    : DBGateway("GameDB", "game", kParamBufferSize, kResultBufferSize), mAccAndNameLoaded(false) {
    mInstance = this;
}

GameDB::~GameDB() {
    shutdown();
    if (mInstance == this) mInstance = nullptr;
}

GameDB* GameDB::getInstance() { return mInstance; }

bool GameDB::startup(Engine::Int32 serverID, Engine::Int32 workerNum, const char* hostname,
                     const char* username, const char* password, const char* database,
                     Engine::Int32 hostport) {
    if (!DBGateway::startup(serverID, workerNum, hostname, username, password, database,
                            hostport)) {
        return false;
    }
    for (const StatementRow& row : kStatements) {
        (void)mDBSystem.registerStatement(row.mID, row.mHasResult, row.mSql);
    }
    return true;
}

bool GameDB::beginQuery(SqlType statementID, Engine::UInt64 customParam,
                        Engine::DB::DBSystemCallback callback, Engine::Int32 workerID) {
    return DBGateway::beginQuery(statementID, customParam, callback, workerID);
}

void GameDB::onSaveData(bool, unsigned long, int, Engine::DB::DBPacket&) {}

void GameDB::onDeleteData(bool, unsigned long, int, Engine::DB::DBPacket&) {}

// The statements and row handlers of the loads and saves come with the persistence
// feature; until then nothing can be queued.
bool GameDB::loadAccountsAndNames() { return false; }
bool GameDB::loadAllArenaData() { return false; }
bool GameDB::loadAllFriends() { return false; }
bool GameDB::loadAllGuilds() { return false; }

bool GameDB::loadOfflinePlayer(const char*, OfflinePlayerLoadOp, Engine::Int32, Engine::Int32,
                               Engine::Int32, Engine::Int32) {
    return false;
}

bool GameDB::hasLoadOfflinePlayerResult(OfflinePlayerInfo& info) {
    if (mOfflineResults.empty()) return false;
    info = mOfflineResults.front();
    mOfflineResults.pop_front();
    return true;
}

bool GameDB::savePlayer(Engine::Int32, Player*) { return false; }
bool GameDB::savePlayerOnly(Engine::Int32, Player*) { return false; }
bool GameDB::saveRoleOnly(Engine::Int32, Role*) { return false; }
void GameDB::saveArenaInfoOnly(Arena::Info&) {}
