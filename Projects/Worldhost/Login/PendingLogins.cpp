// Connections that have not logged in: bounded per address and closed after the login
// deadline, so that silent sockets cannot hold the places of real players.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

bool hasLoggedIn(GameClient::Status status) {
    return status == GameClient::S_Logined || status == GameClient::S_Loading ||
           status == GameClient::S_Playing;
}

// The log limiter's clock: the connect event runs on the network's thread, away from the frame
// clock.
Engine::UInt64 steadyMs() {
    return static_cast<Engine::UInt64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
}

// Connections not logged in that one frame looks at.
constexpr size_t kPendingLoginsPerFrame = 512;

}  // namespace

bool Worldhost::admitPendingLogin(Engine::Int32 clientID) {
    const std::string address = mServer ? mServer->getClientIP(clientID) : std::string();
    Engine::Int32& pending = mPendingLoginsByAddress[address];
    if (pending >= mConfig.mMaxPendingLoginsPerAddress) {
        if (mPendingLoginLog.allow("over the bound from " + address, steadyMs()))
            mLogger.log(
                "Client %d from %s refused: %d connections from that address are not "
                "logged in.",
                clientID, address.c_str(), pending);
        return false;
    }
    ++pending;
    mPendingLogins[clientID] =
        PendingLogin{address, std::max<Engine::UInt64>(clockNow() - mServerStartTime, 1)};
    return true;
}

void Worldhost::closeSilentClients(Engine::UInt64 elapseTime) {
    // A slice of them a frame, round the ids: a crowd that connects at once costs no frame
    // a walk over all of it, and a pass over 5,000 takes ten frames.
    std::vector<Engine::Int32> done;
    const size_t visits = std::min(kPendingLoginsPerFrame, mPendingLogins.size());
    auto entry = mPendingLogins.lower_bound(mPendingSweepFrom);
    for (size_t visited = 0; visited < visits; ++visited, ++entry) {
        if (entry == mPendingLogins.end()) entry = mPendingLogins.begin();
        const Engine::Int32 clientID = entry->first;
        PendingLogin& pending = entry->second;
        GameClient* client = mGameClientSet.getClientByClientID(clientID);
        const GameClient::Status status =
            client != nullptr ? client->getStatus() : GameClient::S_Disconnected;
        if (status == GameClient::S_Disconnected || hasLoggedIn(status) ||
            (status == GameClient::S_Logining &&
             std::find(mWaitingClients.begin(), mWaitingClients.end(), clientID) !=
                 mWaitingClients.end())) {
            done.push_back(clientID);
            continue;
        }
        // mSince is at least 1, so the first frames (elapsed 0) must not wrap the difference.
        if (elapseTime < pending.mSince + static_cast<Engine::UInt64>(mConfig.mLoginTimeout))
            continue;
        if (mPendingLoginLog.allow("no login from " + pending.mAddress, steadyMs()))
            mLogger.log("Client %d from %s closed: not logged in within %d ms.", clientID,
                        pending.mAddress.c_str(), mConfig.mLoginTimeout);
        // The drain below closes it and frees its slot.
        client->setStatus(GameClient::S_Disconnected);
        done.push_back(clientID);
    }
    mPendingSweepFrom = entry == mPendingLogins.end() ? 0 : entry->first;
    for (const Engine::Int32 clientID : done) {
        const auto it = mPendingLogins.find(clientID);
        if (it == mPendingLogins.end()) continue;
        const auto byAddress = mPendingLoginsByAddress.find(it->second.mAddress);
        if (byAddress != mPendingLoginsByAddress.end() && --byAddress->second <= 0)
            mPendingLoginsByAddress.erase(byAddress);
        mPendingLogins.erase(it);
    }
    mPendingLoginLog.flush(steadyMs(), [this](const std::string& key, Engine::UInt64 count) {
        mLogger.log("%llu more clients closed or refused in the last minute: %s.",
                    static_cast<unsigned long long>(count), key.c_str());
    });
}
