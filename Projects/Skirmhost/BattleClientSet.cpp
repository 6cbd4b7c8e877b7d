/*
 * Hands out connection slots from an array sized once by startup, without which addClient gives
 * -1. mIndices supplies free slot numbers and the map leads from a connection id to its slot. A
 * client's own index marks the slot as taken: it equals the slot number while in use and is -1
 * once cleared, which is how getClient rejects free slots.
 */
#include "Projects/Skirmhost/BattleClientSet.h"

BattleClientSet* BattleClientSet::mInstance = nullptr;

BattleClientSet::BattleClientSet() { mInstance = this; }

BattleClientSet::~BattleClientSet() {
    if (mInstance == this) mInstance = nullptr;
}

bool BattleClientSet::startup(Engine::Int32 maxClients) {
    if (mIndices || maxClients < 1) return false;
    mClients.assign(static_cast<size_t>(maxClients), BattleClient());
    mIndices.reset(new Engine::MultiList<int>(maxClients, 1));
    mMaxClients = maxClients;
    return true;
}

Engine::Int32 BattleClientSet::addClient(Engine::Int32 clientID) {
    if (clientID < 0 || !mIndices) return -1;
    const Engine::Int32 slot = mIndices->create(0, false);
    if (slot < 0 || slot >= mMaxClients) return -1;
    BattleClient& client = mClients[static_cast<size_t>(slot)];
    client.clear();
    client.setIndex(slot);
    client.setClientID(clientID);
    mClientByClientID[clientID] = slot;
    return slot;
}

BattleClient* BattleClientSet::getClient(Engine::Int32 slot) {
    if (slot < 0 || slot >= mMaxClients) return nullptr;
    BattleClient& client = mClients[static_cast<size_t>(slot)];
    return client.getIndex() == slot ? &client : nullptr;
}

BattleClient* BattleClientSet::getClientByClientID(Engine::Int32 clientID) {
    auto it = mClientByClientID.find(clientID);
    return it == mClientByClientID.end() ? nullptr : getClient(it->second);
}

void BattleClientSet::removeClient(Engine::Int32 slot) {
    BattleClient* client = getClient(slot);
    if (client == nullptr) return;
    // The map entry goes first, because clear() wipes the connection id that is its key.
    mClientByClientID.erase(client->getClientID());
    mIndices->remove(slot);
    client->clear();
}
