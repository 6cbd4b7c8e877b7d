#include "Projects/Worldhost/Persistence/GameDB.h"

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
