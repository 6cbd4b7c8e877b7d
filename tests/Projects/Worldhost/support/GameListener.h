#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Client.h"
#include "Engine/Net/Server.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"

// A compressed game listener on an ephemeral port of 127.0.0.1, set on a world server in place
// of its own, that records the id of every connection it accepts, so that a test seats players
// with clients of their own without a login. Its events come on the network thread, the rest
// runs on the test thread. Declare it before the world server: it must outlive the listener.
class GameListener {
public:
    static constexpr int kPollMs = 5;

    // Starts a listener of maxClients connections with the sizes given (bytes) and hands it to
    // the world; false when it does not listen.
    bool start(WorldhostProbe& probe, Engine::Int32 maxClients, Engine::Int32 maxPackSize,
               Engine::Int32 maxSendSize, Engine::Int32 maxRecvSize) {
        std::unique_ptr<Engine::Net::Server> server(new Engine::Net::Server(
            maxClients, maxPackSize, maxSendSize, maxRecvSize, false, true));
        server->setCallback(this, onEvent);
        if (!server->startService(0)) return false;
        mPort = server->getListenPort();
        probe.setServer(std::move(server));
        return true;
    }

    // Connects the client and answers the id the listener gave its connection, or -1 when it
    // does not connect or the listener has not accepted it within waitMs.
    Engine::Int32 connect(Engine::Net::Client& client, int waitMs) {
        return connectWith(
            [&client](Engine::UInt16 port) { return client.connectTo("127.0.0.1", port); }, waitMs);
    }
    // The same for any client end: connectTo(port) connects it to 127.0.0.1:port.
    template <typename ConnectTo>
    Engine::Int32 connectWith(ConnectTo connectTo, int waitMs) {
        const size_t before = accepted();
        if (!connectTo(mPort)) return -1;
        for (int waited = 0; waited < waitMs; waited += kPollMs) {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                if (mConnections.size() > before) return mConnections.back();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return -1;
    }

    // The next message at a client's end, or "" when none comes within waitMs.
    static std::string receive(Engine::Net::Client& client, int waitMs) {
        for (int waited = 0; waited < waitMs; waited += kPollMs) {
            Engine::Int32 length = 0;
            const char* data = client.recvData(length);
            if (data != nullptr && length > 0)
                return std::string(data, static_cast<size_t>(length));
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return std::string();
    }

private:
    size_t accepted() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mConnections.size();
    }

    static void onEvent(void* self, Engine::Int32 connectionID, Engine::Int32 event) {
        if (event != Engine::Net::SE_Connected) return;
        GameListener* listener = static_cast<GameListener*>(self);
        std::lock_guard<std::mutex> lock(listener->mMutex);
        listener->mConnections.push_back(connectionID);
    }

    // Set by start
    Engine::UInt16 mPort = 0;
    // Guarded by mMutex: every accepted connection, in order
    std::mutex mMutex;
    std::vector<Engine::Int32> mConnections;
};
