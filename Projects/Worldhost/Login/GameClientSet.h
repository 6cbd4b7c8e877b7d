#pragma once

#include <memory>
#include <vector>

#include "Engine/Net/ConnectionIds.h"
#include "Engine/Types.h"
#include "MultiList.h"
#include "Projects/Worldhost/Login/GameClient.h"

// The fixed pool of client slots of the game-client listener, sized once at start-up, with
// the map from connection id to slot. Reachable through getInstance() while it exists.
// Main thread only.
class GameClientSet {
public:
    GameClientSet();
    ~GameClientSet();
    GameClientSet(const GameClientSet&) = delete;
    GameClientSet& operator=(const GameClientSet&) = delete;

    static GameClientSet* getInstance() { return mInstance; }

    // Makes maxClients free slots; false when already started or maxClients < 1.
    [[nodiscard]] bool startup(Engine::Int32 maxClients);
    // Takes a free slot for the connection, cleared, with its index and connection id set:
    // the slot index, or -1 for a negative id, an unstarted pool or no free slot.
    Engine::Int32 addClient(Engine::Int32 clientID);
    // The slot in use at index; null when out of range or free.
    GameClient* getClient(Engine::Int32 index);
    // GameClient::prefetchKeepAlive of the slot at index, in use or not; nothing when out of
    // range.
    void prefetchKeepAlive(Engine::Int32 index) const {
        if (index >= 0 && index < mMaxClients)
            mClients[static_cast<size_t>(index)].prefetchKeepAlive();
    }
    // The slot of the connection; null when unknown or when its slot was reused.
    GameClient* getClientByClientID(Engine::Int32 clientID);
    // Forgets the slot's connection, frees and clears it; a free or bad index is ignored.
    void removeClient(Engine::Int32 index);
    void removeClientByClientID(Engine::Int32 clientID);
    // Frees every slot and forgets every connection.
    void clear();

    // The ids of the slots set to S_Disconnected since the last call, in that order (out is
    // replaced); an id may be among them after its slot was freed.
    void takeDisconnected(std::vector<Engine::Int32>& out);

    Engine::Int32 getMaxClients() const { return mMaxClients; }
    // One past the highest slot in use; 0 when none is.
    Engine::Int32 getSlotsEnd() const { return mSlotsEnd; }
    Engine::Int32 getUsed() const { return mClientByClientID.size(); }

private:
    static GameClientSet* mInstance;

    std::unique_ptr<GameClient[]> mClients;
    std::unique_ptr<Engine::MultiList<int>> mIndices;  // free and used slots
    Engine::Int32 mMaxClients;                         // 0 until started
    Engine::Int32 mSlotsEnd = 0;                       // one past the highest slot in use
    Engine::Net::ConnectionIds mClientByClientID;      // connection id -> slot
    std::vector<Engine::Int32> mDisconnected;
};
