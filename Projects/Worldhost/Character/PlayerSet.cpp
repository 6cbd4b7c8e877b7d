#include "Projects/Worldhost/Character/PlayerSet.h"

#include "Projects/Worldhost/Script/PlayerProxy.h"

namespace {

PlayerSet* gInstance = nullptr;

const char kModule[] = "player";
const char kClass[] = "Player";

}  // namespace

PlayerSet::PlayerSet() : mLogger("PlayerSet") { gInstance = this; }

PlayerSet::~PlayerSet() {
    clearPlayers();
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

PlayerSet* PlayerSet::getInstance() { return gInstance; }

bool PlayerSet::initPlayers(Engine::Int32 maxPlayers) {
    if (maxPlayers <= 0 || !mPlayers.empty()) {
        mLogger.error("Invalid player pool size %d.", maxPlayers);
        return false;
    }
    mPlayers.reserve(static_cast<size_t>(maxPlayers));
    for (Engine::Int32 i = 0; i < maxPlayers; ++i) {
        mPlayers.push_back(std::make_unique<Player>());
        mFree.push_back(maxPlayers - 1 - i);
    }
    mUsed.assign(static_cast<size_t>(maxPlayers), false);
    return true;
}

void PlayerSet::clearPlayers() {
    for (Engine::Int32 i = 0; i < getTotal(); ++i) {
        removePlayer(i);
    }
    mPlayers.clear();
    mUsed.clear();
    mFree.clear();
    mByUUID.clear();
    mByName.clear();
}

Engine::Int32 PlayerSet::addBlankPlayer(Engine::Int32 serverID, const char* uuid,
                                        const char* account, const char* name) {
    if (uuid == nullptr || name == nullptr || mFree.empty()) {
        return -1;
    }
    if (mByUUID.count(uuid) != 0) {
        mLogger.error("Same uuid: %s", uuid);
        return -1;
    }
    if (mByName.count(name) != 0) {
        mLogger.error("Same name: %s", name);
        return -1;
    }
    // Take the slot before the twin is made: its script constructor may run world code.
    Engine::Int32 index = mFree.back();
    mFree.pop_back();
    Player* player = mPlayers[static_cast<size_t>(index)].get();
    if (Py_IsInitialized() && !player->tryCreatePyObject(kModule, kClass)) {
        mLogger.error("Creating the script object of player %s failed.", name);
        player->clear();
        mFree.push_back(index);
        return -1;
    }
    mUsed[static_cast<size_t>(index)] = true;
    player->setIndex(index);
    player->setOldServerID(serverID);
    player->setUUID(uuid);
    player->setAccount(account);
    player->setName(name);
    mByUUID[player->getUUID()] = index;
    mByName[player->getName()] = index;
    return index;
}

void PlayerSet::removePlayer(Engine::Int32 index) {
    if (index < 0 || index >= getTotal() || !mUsed[static_cast<size_t>(index)]) {
        return;
    }
    Player* player = mPlayers[static_cast<size_t>(index)].get();
    mUsed[static_cast<size_t>(index)] = false;
    mByUUID.erase(player->getUUID());
    mByName.erase(player->getName());
    player->clear();
    mFree.push_back(index);
}

Player* PlayerSet::getPlayer(Engine::Int32 index) const {
    if (index < 0 || index >= getTotal() || !mUsed[static_cast<size_t>(index)]) {
        return nullptr;
    }
    return mPlayers[static_cast<size_t>(index)].get();
}

Player* PlayerSet::getPlayerByUUID(const char* uuid) const {
    if (uuid == nullptr) {
        return nullptr;
    }
    auto found = mByUUID.find(uuid);
    return found != mByUUID.end() ? getPlayer(found->second) : nullptr;
}
