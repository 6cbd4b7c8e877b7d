#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "Engine/Mutex.h"
#include "Engine/Thread.h"
#include "Engine/Types.h"
#include "Projects/GMClient/GMClientHandler.h"
#include "Projects/GMClient/GMProtocols.h"
#include "Projects/Public/LinkClient.h"

// The link to the GM tool server. After start-up its own thread receives the tool's commands,
// hands each to the handler of its action and sends the answer; heartbeats are echoed.
//
// Threads: the main thread (startup, shutdown) and the GM thread (run, the handlers).
// mClientMutex guards the connection and is held for a whole batch of received commands,
// handlers included; mMutexGMRequests is taken inside it or alone. Handlers take the world
// lock inside mClientMutex.
class GMClient;

// Rebuilds a lost GM tool link, logging in again, until it is up or the link is shut down.
// One at a time; owned by its GMClient.
class GMSReconnectThread : public LinkReconnectThread {
public:
    using LinkReconnectThread::LinkReconnectThread;
};

class GMClient : public Engine::Thread, public LinkClient {
public:
    // Send and receive buffers of the connection, in bytes.
    static constexpr Engine::Int32 kBufferSize = 2097152;

    GMClient();
    ~GMClient() override;

    // Connects, logs in and starts the GM thread; false when already connected, or when the
    // connection or the login fails.
    [[nodiscard]] bool startup(Engine::Int32 serverID, const char* serverName, const char* hostname,
                               Engine::Int32 hostport);
    // Stops the GM thread and closes the link; harmless when never started.
    void shutdown();

    // The GM thread: receives and serves commands until shutdown.
    void run() override;
    // Sends the login over the installed link and waits for its answer (at most the login
    // wait). Not while the GM thread runs: it would take the answer.
    [[nodiscard]] bool login();
    // Rebuilds the link (reconnect thread): connects and logs in on a new link, pausing
    // between failed attempts, then installs it.
    void reconnect() override;

    // The handler of an action, made on first use; null when none is registered.
    GMClientHandler* getHandler(GMAction action);
    GMRequest* getRequest(const char* serialID);
    // Records a request; a later one with the same serial id replaces it.
    void addRequest(const char* serialID, GMAction action, const char* requestData);
    // Answers a command and forgets its request; true when the answer was handed to the link.
    // Called on the GM thread with mClientMutex held (by the handlers).
    bool sendResponse(const char* serialID, GMResult result, const char* jsonString);

    static void netCallback(void* param, Engine::Int32 event);

private:
    void serveFrame(const char* data, Engine::Int32 length);
    void serveCommand(const char* data, Engine::Int32 length);
    // Sends the login over a link and waits for the answer.
    bool loginOver(Engine::Net::Client& client);

    // Set at start-up
    Engine::Int32 mServerID;
    char mServerName[64];
    // GM thread only
    std::map<GMAction, std::unique_ptr<GMClientHandler>> mHandlers;
    // Guarded by mMutexGMRequests
    std::map<std::string, GMRequest> mGMRequests;
    Engine::Mutex mMutexGMRequests;
};
