#include "Projects/Worldhost/LiveShutdownWorld.h"

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

constexpr Engine::UInt64 kDrainPauseMs = 1;

}  // namespace

// Every loaded player in pool order; the account registry's order comes with the player
// registry.
std::vector<Engine::Int32> LiveShutdownWorld::getPlayerIndices() {
    std::vector<Engine::Int32> indices;
    const Engine::Int32 total = mApp.mPlayerSet.getTotal();
    for (Engine::Int32 index = 0; index < total; ++index) {
        if (mApp.mPlayerSet.getPlayer(index) != nullptr) indices.push_back(index);
    }
    return indices;
}

bool LiveShutdownWorld::hasPlayer(Engine::Int32 index) {
    return mApp.mPlayerSet.getPlayer(index) != nullptr;
}

// The connection a player is bound to; -1 when he is off line (or the slot is empty).
Engine::Int32 LiveShutdownWorld::getPlayerClientID(Engine::Int32 index) {
    const Player* player = mApp.mPlayerSet.getPlayer(index);
    return player != nullptr ? player->getClientID() : -1;
}

void LiveShutdownWorld::sendShutdownNotice(Engine::Int32 clientID) {
    if (!mApp.mServer) return;
    const Engine::UInt8 notice = Worldhost::kShutdownNoticeId;
    // A failed send is ignored: the player is saved all the same.
    (void)mApp.mServer->sendDataDirect(clientID, &notice, sizeof(notice));
}

void LiveShutdownWorld::takePlayerOffline(Engine::Int32 index) {
    mApp.handlePlayerOffline(mApp.mPlayerSet.getPlayer(index));
}

void LiveShutdownWorld::savePlayer(Engine::Int32 index) {
    Player* player = mApp.mPlayerSet.getPlayer(index);
    if (player != nullptr) (void)mApp.mGameDB.savePlayer(-1, player);
}

std::vector<Engine::Int32> LiveShutdownWorld::getGuildSlots() {
    std::vector<Engine::Int32> slots;
    for (const auto& entry : mApp.mGuildSet.getAllGuilds()) slots.push_back(entry.second);
    return slots;
}

Engine::Int32 LiveShutdownWorld::getGuildMemberCount(Engine::Int32 slot) {
    return mApp.mGuildSet.getGuild(slot) != nullptr ? mApp.mGuildSet.getMemberCount(slot) : -1;
}

void LiveShutdownWorld::saveGuild(Engine::Int32 slot) { mApp.mGuildSet.saveGuildAllToDB(slot); }

Engine::Int32 LiveShutdownWorld::getArenaMaxRank() { return mApp.mArena.getMaxRank(); }

void LiveShutdownWorld::saveArenaRank(Engine::Int32 rank) {
    Arena::Info* info = mApp.mArena.getInfo(rank);
    if (info != nullptr) mApp.mGameDB.saveArenaInfoOnly(*info);
}

void LiveShutdownWorld::drainGameDB() {
    mApp.clockSleep(kDrainPauseMs);
    mApp.mGameDB.update();
}
