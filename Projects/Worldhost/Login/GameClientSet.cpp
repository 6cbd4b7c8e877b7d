/*
 * Hands out connection slots from an array allocated once and finds them again by slot index or
 * connection id. Starting gives each slot a pointer to the shared disconnect list, which then
 * fills through GameClient::setStatus until takeDisconnected empties it. Adding and removing keep
 * the index list, the id map and the end mark in step. Clearing returns the pool to its unstarted
 * state, after which it can be started again.
 */
#include "Projects/Worldhost/Login/GameClientSet.h"

#include <algorithm>

GameClientSet* GameClientSet::mInstance = nullptr;

GameClientSet::GameClientSet() : mMaxClients(0) { mInstance = this; }

GameClientSet::~GameClientSet() {
    clear();
    if (mInstance == this) mInstance = nullptr;
}

bool GameClientSet::startup(Engine::Int32 maxClients) {
    if (mMaxClients != 0 || maxClients < 1) return false;
    mClients.reset(new GameClient[static_cast<size_t>(maxClients)]);
    mIndices.reset(new Engine::MultiList<int>(maxClients, 1));
    mClientByClientID = Engine::Net::ConnectionIds(maxClients);
    mMaxClients = maxClients;
    for (Engine::Int32 i = 0; i < maxClients; ++i)
        mClients[static_cast<size_t>(i)].setDisconnectList(&mDisconnected);
    return true;
}

Engine::Int32 GameClientSet::addClient(Engine::Int32 clientID) {
    if (clientID < 0 || !mIndices) return -1;
    const Engine::Int32 index = mIndices->create(0, false);
    if (index < 0) return -1;
    GameClient& client = mClients[static_cast<size_t>(index)];
    client.clear();
    client.setIndex(index);
    client.setClientID(clientID);
    // A connection id added again moves to the new slot.
    mClientByClientID.assign(clientID, index);
    mSlotsEnd = std::max(mSlotsEnd, index + 1);
    return index;
}

GameClient* GameClientSet::getClient(Engine::Int32 index) {
    if (index < 0 || index >= mMaxClients) return nullptr;
    GameClient& client = mClients[static_cast<size_t>(index)];
    // A free slot holds index -1, so this comparison also rejects slots in range but not in use.
    return client.getIndex() == index ? &client : nullptr;
}

GameClient* GameClientSet::getClientByClientID(Engine::Int32 clientID) {
    GameClient* client = getClient(mClientByClientID.slot(clientID));
    return client != nullptr && client->getClientID() == clientID ? client : nullptr;
}

void GameClientSet::removeClient(Engine::Int32 index) {
    GameClient* client = getClient(index);
    if (client == nullptr) return;
    // The index list must free the slot before the end mark shrinks: with slots 0, 1 and 4 used,
    // removing 4 takes the mark from 5 to 2.
    mClientByClientID.release(index);
    mIndices->remove(index);
    client->clear();
    while (mSlotsEnd > 0 && !mIndices->isUsed(mSlotsEnd - 1)) --mSlotsEnd;
}

void GameClientSet::removeClientByClientID(Engine::Int32 clientID) {
    GameClient* client = getClientByClientID(clientID);
    if (client != nullptr) removeClient(client->getIndex());
}

void GameClientSet::takeDisconnected(std::vector<Engine::Int32>& out) {
    out.clear();
    // Swapping leaves the list empty at once, so ids queued while the caller works through out
    // wait for the next call.
    out.swap(mDisconnected);
}

void GameClientSet::clear() {
    mClientByClientID = Engine::Net::ConnectionIds();
    mDisconnected.clear();
    mIndices.reset();
    mClients.reset();
    mMaxClients = 0;
    mSlotsEnd = 0;
}
