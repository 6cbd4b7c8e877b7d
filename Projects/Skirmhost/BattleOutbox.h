#pragma once

#include "Engine/Types.h"

// Where a battle's messages leave the battle logic: the player connections and the broker
// link. The program object is the outbox of the process; tests put a recorder in its place.
// Main thread only.
class BattleOutbox {
public:
    virtual ~BattleOutbox() = default;

    // The registered outbox, or null (then every message is dropped).
    static BattleOutbox* getInstance() { return mInstance; }
    static void setInstance(BattleOutbox* outbox) { mInstance = outbox; }

    // One message to one player connection, in a frame of its own.
    virtual bool sendDataToClient(Engine::Int32 clientID, const char* data,
                                  Engine::Int32 length) = 0;
    // The same message to each of several player connections, in their order.
    virtual void sendDataToClients(const Engine::Int32* clientIDs, Engine::Int32 count,
                                   const char* data, Engine::Int32 length) {
        for (Engine::Int32 i = 0; i < count; ++i) sendDataToClient(clientIDs[i], data, length);
    }
    // One message over the broker link.
    virtual bool sendDataToManager(const char* data, Engine::Int32 length) = 0;
    // A contest-status document, wrapped in BC2SGameDataSync and sent to the broker.
    virtual bool sendDataForSync(Engine::Int32 worldhostID, Engine::Int32 gameIndex,
                                 const char* data, Engine::Int32 length) = 0;
    // Asks the listener to close one player connection.
    virtual void shutdownClient(Engine::Int32 clientID) = 0;
    // The frame the program is running (counted from 1 since start-up).
    virtual Engine::UInt64 getCurServerFrame() const = 0;

private:
    static inline BattleOutbox* mInstance = nullptr;
};
