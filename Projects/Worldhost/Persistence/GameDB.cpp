#include "Projects/Worldhost/Persistence/GameDB.h"

#include "Projects/Worldhost/Social/FriendManager.h"
#include "Projects/Worldhost/Social/GuildSet.h"

GameDB* GameDB::mInstance = nullptr;

GameDB::GameDB()
    : DBGateway("GameDB", "game", kParamBufferSize, kResultBufferSize),
      mWorkerNum(0),
      mAccAndNameLoaded(false) {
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
    mWorkerNum = workerNum;
    return true;
}

Engine::Int32 GameDB::getWorkerID(Engine::UInt32 hash) const {
    if (mWorkerNum <= 0) return 0;
    return static_cast<Engine::Int32>(hash % static_cast<Engine::UInt32>(mWorkerNum));
}

// ---- Start-up loads without stored rows ----
// The statements and row handlers come with the persistence feature. Until then a start-up
// load queues nothing and reports at the next update() that it finished with no rows.
bool GameDB::loadAccountsAndNames() {
    mAccAndNameLoaded = false;
    mAccAndNamePending = true;
    return true;
}

bool GameDB::loadAllArenaData() {
    mArenaPending = true;
    return true;
}

bool GameDB::loadAllFriends() {
    mFriendsPending = true;
    return true;
}

bool GameDB::loadAllGuilds() {
    mGuildsPending = true;
    return true;
}

void GameDB::update() {
    DBGateway::update();
    if (mAccAndNamePending) {
        mAccAndNamePending = false;
        mAccAndNameLoaded = true;
    }
    if (mArenaPending) {
        mArenaPending = false;
        if (Arena* arena = Arena::getInstance()) arena->setLoading(false);
    }
    if (mFriendsPending) {
        mFriendsPending = false;
        if (FriendManager* friends = FriendManager::getInstance()) friends->setLoading(false);
    }
    if (mGuildsPending) {
        mGuildsPending = false;
        if (GuildSet* guilds = GuildSet::getInstance()) guilds->setLoading(false);
    }
}
// ---- End of the start-up loads without stored rows ----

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
