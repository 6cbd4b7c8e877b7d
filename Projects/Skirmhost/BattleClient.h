#pragma once

#include "Engine/Types.h"

// One player connection slot of the battle server. Main thread and the listener's event
// callback, both under Skirmhost::mGameClientsMutex.
class BattleClient {
public:
    enum Status {
        S_Disconnected = 0,
        S_Connected = 1,
    };

    // Longest uuid a slot keeps; a longer one is cut.
    static constexpr int kUUIDSize = 64;

    BattleClient() { clear(); }

    void clear();

    Engine::Int32 getClientID() const { return mClientID; }
    void setClientID(Engine::Int32 clientID) { mClientID = clientID; }
    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    Engine::Int32 getGameIndex() const { return mGameIndex; }
    void setGameIndex(Engine::Int32 gameIndex) {
        mGameIndex = gameIndex;
        if (gameIndex >= 0) mEverBound = true;
    }
    // Whether the connection has bound a participant since it connected.
    bool hasEverBound() const { return mEverBound; }
    // Battle-server clock (ms) of the connect.
    Engine::UInt64 getConnectedAt() const { return mConnectedAt; }
    void setConnectedAt(Engine::UInt64 connectedAt) { mConnectedAt = connectedAt; }
    // The server has asked the listener to close the connection; the close event follows.
    bool isClosing() const { return mClosing; }
    void setClosing() { mClosing = true; }
    const char* getPlayerUUID() const { return mPlayerUUID; }
    // The bound participant's index in its battle, -1 when none.
    Engine::Int32 getPlayerIndex() const { return mPlayerIndex; }
    void setPlayerIndex(Engine::Int32 index) { mPlayerIndex = index; }
    // Copies at most kUUIDSize - 1 bytes and terminates them.
    void setPlayerUUID(const char* uuid, Engine::Int32 length);
    Status getStatus() const { return mStatus; }
    void setStatus(Status status) { mStatus = status; }

private:
    Engine::Int32 mClientID;
    Engine::Int32 mIndex;
    Engine::Int32 mGameIndex;  // game pool slot this connection is bound to, -1 when none
    char mPlayerUUID[kUUIDSize];
    Engine::Int32 mPlayerIndex;
    Status mStatus;
    Engine::UInt64 mConnectedAt;
    bool mEverBound;
    bool mClosing;
};
