// Guards of the player listener: connections that never bind a participant give their slot
// back, and lines about bad client messages cannot flood the log.

#include <string>

#include "Engine/Net/Server.h"
#include "Projects/Skirmhost/Skirmhost.h"

using Engine::Int32;
using Engine::UInt64;

void Skirmhost::closeSilentClients(UInt64 now) {
    // The connections in connect order: the walk stops at the first one still waiting within
    // its time, and the ones that bound, closed or gave their id to a later connection leave.
    while (!mUnboundClients.empty()) {
        const Int32 clientID = mUnboundClients.front().first;
        const UInt64 connectedAt = mUnboundClients.front().second;
        BattleClient* client = mBattleClientSet.getClientByClientID(clientID);
        const bool waiting = client != nullptr && client->getConnectedAt() == connectedAt &&
                             client->getStatus() == BattleClient::S_Connected &&
                             !client->hasEverBound() && !client->isClosing();
        // A sum, not a difference: a connection the frame took over after reading the clock
        // has a later time than `now`, and the difference would wrap below zero.
        if (waiting && now < connectedAt + static_cast<UInt64>(mLoginTimeout)) break;
        mUnboundClients.pop_front();
        if (!waiting) continue;
        const std::string address = mServer ? mServer->getClientIP(clientID) : std::string();
        if (mSilentLog.allow(address, now))
            mLogger.log("Client %d from %s closed: no login within %d ms.", clientID,
                        address.c_str(), mLoginTimeout);
        // The listener's close event marks the slot, and the frame then releases it.
        client->setClosing();
        shutdownClient(clientID);
    }
    mSilentLog.flush(now, [this](const std::string& address, UInt64 count) {
        mLogger.log("%llu more connections from %s closed without login in the last minute.",
                    static_cast<unsigned long long>(count), address.c_str());
    });
    mClientLog.flush(now, [this](const std::string& key, UInt64 count) {
        mLogger.error("%llu more lines of %s held back in the last minute.",
                      static_cast<unsigned long long>(count), key.c_str());
    });
}

bool Skirmhost::allowClientLog(const char* kind, Int32 clientID) {
    return mClientLog.allow(std::string(kind) + " of client " + std::to_string(clientID),
                            mTimer.now());
}
