// The game-client listener's side of the world server: connection events, the greeting, the
// per-frame drain and dispatch of client messages, keep-alive pings and the protocol trace.

#include <algorithm>
#include <ctime>
#include <vector>

#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Login/LoginRecords.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// A client silent for longer than this is closed whatever PingTime says (ms).
constexpr Engine::UInt64 kMaxPingGapMs = 900000;
// A client silent for longer than this is marked as on a long ping (ms).
constexpr Engine::UInt64 kLongPingMs = 60000;
// A keep-alive round (every 150 frames) walks the client slots over about this many frames, at
// least kPingSliceMin slots a frame, so that a large crowd's pings and their answers spread thin
// over the round instead of filling a few frames.
constexpr Engine::Int32 kPingSliceFrames = 125;
constexpr Engine::Int32 kPingSliceMin = 20;

}  // namespace

void Worldhost::netCallback(void* param, int clientID, int event) {
    Worldhost* app = static_cast<Worldhost*>(param);
    if (app == nullptr) return;
    // The listener's compression thread: nothing of the world is touched here, and no lock
    // the frame holds is taken; the frame applies the events in order.
    if (!app->isRunning()) {
        // Nobody would serve it before the frame loop runs: close it rather than leave the
        // peer waiting for a greeting.
        if (event == Engine::Net::SE_Connected && app->mServer)
            app->mServer->shutdownClient(clientID);
        return;
    }
    app->mClientEvents.push(clientID, event);
}

void Worldhost::trackClientArrivals(Engine::Net::Server& server) {
    server.trackReadyClients();
    server.trackKeepAliveAnswers(C2S_Ping);
}

void Worldhost::refreshKeepAlive(GameClient* client, Engine::UInt64 elapseTime) {
    client->setPingTime(elapseTime);
    client->setNeedPing(true);
    client->setLongPing(false);
}

void Worldhost::applyClientEvents() {
    mClientEvents.take(mClientEventList);
    for (const Engine::Net::ServerEventQueue::Event& event : mClientEventList) {
        if (event.event == Engine::Net::SE_Connected) {
            onClientConnected(event.connectionID);
        } else if (event.event == Engine::Net::SE_Disconnected) {
            onClientClosed(event.connectionID);
        }
    }
}

void Worldhost::onClientConnected(Engine::Int32 clientID) {
    const Engine::Int32 index = mGameClientSet.addClient(clientID);
    GameClient* client = mGameClientSet.getClient(index);
    if (client == nullptr) {
        // No slot: it could never be served, so it is not left open either.
        mServer->shutdownClient(clientID);
        return;
    }
    client->setStatus(GameClient::S_Connected);
    // Its keep-alive clock starts now: measured from the server's start instead, a
    // connection whose answer to the greeting is still unread when the ten-second check
    // comes would be closed once the server has been up longer than PingTime.
    client->setPingTime(clockNow() - mServerStartTime);
    serveClient(clientID, index);
    mLogger.log("Client %d connected.", clientID);

    const S2CPing greeting{S2C_Ping, kProtocolVersion};
    (void)mServer->sendDataDirect(clientID, &greeting, sizeof(greeting));
    if (mAvaliableClients.size() > mMaxClients) {
        const S2CWaiting full{S2C_Waiting, kWaitingServerFull};
        (void)mServer->sendDataDirect(clientID, &full, sizeof(full));
        client->setStatus(GameClient::S_Disconnected);
        mLogger.log("Worldhost is full...Client %d disconnected.", clientID);
    } else if (!admitPendingLogin(clientID)) {
        const S2CWaiting full{S2C_Waiting, kWaitingServerFull};
        (void)mServer->sendDataDirect(clientID, &full, sizeof(full));
        client->setStatus(GameClient::S_Disconnected);
    }
}

void Worldhost::serveClient(Engine::Int32 clientID, Engine::Int32 index) {
    mAvaliableClients.reserve(mGameClientSet.getMaxClients());
    mAvaliableClients.assign(clientID, index);
}

void Worldhost::onClientClosed(Engine::Int32 clientID) {
    GameClient* client = mGameClientSet.getClientByClientID(clientID);
    if (client == nullptr) {
        mLogger.error("Unknown client!!!");
        return;
    }
    client->setStatus(GameClient::S_Disconnected);
    mLogger.log("Client %d disconnected.", clientID);
}

void Worldhost::processClientProtocols() {
    if (!mServer) return;
    const Engine::UInt64 elapseTime = clockNow() - mServerStartTime;
    // The ready list before the events: the server lists a connection only after its connect
    // event was queued, so every id taken here is known once the events are applied.
    mServer->takeReadyClients(mReadyClients);
    mServer->takeKeepAliveAnswers(mAnsweredClients);
    applyClientEvents();
    closeSilentClients(elapseTime);
    // Answers the server took off by itself: an answer that came with other messages is read
    // below in its place. The clients are asked for in one pass before the next touches them.
    for (Engine::Int32& clientID : mAnsweredClients) {
        clientID = mAvaliableClients.slot(clientID);
        mGameClientSet.prefetchKeepAlive(clientID);
    }
    for (const Engine::Int32 slot : mAnsweredClients) {
        GameClient* client = mGameClientSet.getClient(slot);
        if (client != nullptr && client->getStatus() != GameClient::S_Disconnected)
            refreshKeepAlive(client, elapseTime);
    }
    // Only the connections that received bytes are read, and each at most its share of
    // messages a frame: a client that writes thousands of requests at once would otherwise
    // hold the frame, and every other player, until the last of them. What is left waits in
    // order in its ring (which slows the sender once full), and the connection is listed for
    // the next frame whether or not more bytes come.
    const Engine::Int32 share = mConfig.mMaxClientMessagesPerFrame;
    for (const Engine::Int32 clientID : mReadyClients) {
        GameClient* client = mGameClientSet.getClient(mAvaliableClients.slot(clientID));
        if (client == nullptr) continue;
        // Read once: it governs every message of this connection in this frame, even when a
        // message changes it.
        const GameClient::Status status = client->getStatus();
        if (status == GameClient::S_Disconnected) continue;
        Engine::Int32 read = 0;
        Engine::Int32 length = 0;
        for (const char* data = mServer->recvData(clientID, length); data != nullptr && length > 0;
             data = mServer->recvData(clientID, length)) {
            ++mTotalProtocolCallCount;
            if (static_cast<Engine::UInt8>(data[0]) == C2S_Ping) {
                refreshKeepAlive(client, elapseTime);
            } else if (client->getClientID() >= 0 && client->getIndex() >= 0) {
                dispatchClientProtocol(client, status, data, length);
            }
            if (++read >= share) {
                mServer->listReadyAgain(clientID);
                break;
            }
        }
    }
    closeDisconnectedClients(elapseTime);
}

void Worldhost::closeDisconnectedClients(Engine::UInt64 elapseTime) {
    mGameClientSet.takeDisconnected(mDisconnectedScratch);
    mDisconnectedClients.insert(mDisconnectedScratch.begin(), mDisconnectedScratch.end());
    std::vector<Engine::Int32> closed;
    for (auto it = mDisconnectedClients.begin(); it != mDisconnectedClients.end();) {
        const Engine::Int32 clientID = *it;
        GameClient* client = mGameClientSet.getClient(mAvaliableClients.slot(clientID));
        if (client == nullptr || client->getStatus() != GameClient::S_Disconnected) {
            it = mDisconnectedClients.erase(it);
            continue;
        }
        const auto closing = mClosingClients.find(clientID);
        if (closing != mClosingClients.end() && elapseTime < closing->second) {
            ++it;
            continue;
        }
        closed.push_back(clientID);
        it = mDisconnectedClients.erase(it);
    }
    for (const Engine::Int32 clientID : closed) {
        GameClient* client = mGameClientSet.getClientByClientID(clientID);
        if (client != nullptr) {
            Player* player = mPlayerSet.getPlayerByUUID(client->getPlayerUUID());
            if (player != nullptr) handlePlayerOffline(player);
            mGameClientSet.removeClient(client->getIndex());
            mServer->shutdownClient(clientID);
        }
        mProtocolTrace.forget(clientID);
        mAvaliableClients.forget(clientID);
        mClosingClients.erase(clientID);
    }
}

void Worldhost::dispatchClientProtocol(GameClient* client, GameClient::Status status,
                                       const char* data, int length) {
    switch (status) {
        case GameClient::S_Connected:
            processClientProtocols_Connected(client, data, length);
            break;
        case GameClient::S_Logining:
            processClientProtocols_Logining(client, data, length);
            break;
        case GameClient::S_Logined:
            processClientProtocols_Logined(client, data, length);
            break;
        case GameClient::S_Playing:
            if (mProtocolDebug) traceProtocol(client, data, length);
            mSessionManager.updateSession(client->getSessionID().c_str());
            processClientProtocols_Playing(client, data, length);
            break;
        default:
            // Loading and Creating understand nothing; the message is dropped.
            break;
    }
}

void Worldhost::processClientProtocols_Logining(GameClient*, const char*, int) {}

void Worldhost::processClientProtocols_Playing(GameClient* client, const char* data, int length) {
    const Engine::UInt8 id = static_cast<Engine::UInt8>(data[0]);
    if (id >= kProtocolCount || mHandleProtocol[id] == nullptr) return;
    (void)(this->*mHandleProtocol[id])(client, data, length);
}

void Worldhost::traceProtocol(GameClient* client, const char* data, int length) {
    const Player* player = mPlayerSet.getPlayer(client->getPlayerIndex());
    if (player == nullptr) return;
    const std::time_t sessionStart =
        mProtocolTrace.sessionStart(client->getClientID(), std::time(nullptr));
    mProtocolTrace.write(player->getAccount(), sessionStart, data, length);
}

void Worldhost::sendKeepAlivePings(Engine::UInt64 /*elapseTime*/) {
    // The round walks the slots in order up to the highest one in use, the first slice in this
    // frame (processTimeEvent): no list of the whole crowd is made at once, and a small pool is
    // pinged whole. A slot in use is a connection of mAvaliableClients. Slices cut from the
    // whole pool would put a crowd that fills its low slots into the round's first frames.
    mPingRoundNext = 0;
    mPingRoundEnd = mGameClientSet.getSlotsEnd();
    mPingSlice = std::max(kPingSliceMin, (mPingRoundEnd + kPingSliceFrames - 1) / kPingSliceFrames);
}

void Worldhost::sendKeepAliveSlice(Engine::UInt64 elapseTime) {
    if (!mServer || mPingRoundNext >= mPingRoundEnd) return;
    const S2CKeepAlive ping{S2C_Ping};
    const Engine::Int32 end = std::min(mPingRoundEnd, mPingRoundNext + mPingSlice);
    std::vector<Engine::Int32> pinged;
    pinged.reserve(static_cast<size_t>(end - mPingRoundNext));
    for (Engine::Int32 slot = mPingRoundNext; slot < end; ++slot)
        mGameClientSet.prefetchKeepAlive(slot);
    for (; mPingRoundNext < end; ++mPingRoundNext) {
        GameClient* client = mGameClientSet.getClient(mPingRoundNext);
        if (client == nullptr || client->getStatus() == GameClient::S_Disconnected) continue;
        if (!client->isNeedPing()) continue;
        client->setNeedPing(false);
        client->setPingTime(elapseTime);
        pinged.push_back(client->getClientID());
    }
    if (mPingRoundNext >= mPingRoundEnd) mPingRoundNext = mPingRoundEnd = 0;
    // The server's own thread commits them: the frame only picks who is pinged.
    if (!pinged.empty())
        (void)mServer->sendDataToEachLater(pinged.data(), static_cast<Engine::Int32>(pinged.size()),
                                           &ping, sizeof(ping));
}

void Worldhost::checkKeepAlive(Engine::UInt64 elapseTime) {
    if (!mServer) return;
    const Engine::UInt64 pingLimit = mPingTime > 0 ? static_cast<Engine::UInt64>(mPingTime) : 0;
    mAvaliableClients.forEach([&](Engine::Int32 clientID, Engine::Int32 slot) {
        GameClient* client = mGameClientSet.getClient(slot);
        if (client == nullptr || client->getStatus() == GameClient::S_Disconnected) return;
        // A ping sent after elapseTime was read cannot make a negative gap.
        const Engine::UInt64 gap =
            elapseTime > client->getPingTime() ? elapseTime - client->getPingTime() : 0;
        if (gap > kMaxPingGapMs || gap > pingLimit) {
            mServer->shutdownClient(clientID);
        } else if (gap > kLongPingMs && !client->isLongPing()) {
            client->setLongPing(true);
        }
    });
}
