#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/Thread.h"
#include "Engine/Types.h"
#include "Projects/GMClient/GMClientHandler.h"
#include "Projects/GMClient/GMProtocols.h"

namespace Engine {
namespace Net {
class Client;
}  // namespace Net
}  // namespace Engine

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
class GMSReconnectThread : public Engine::Thread {
public:
    explicit GMSReconnectThread(GMClient* client) : mGMClient(client) {}
    void run() override;

private:
    GMClient* mGMClient;  // borrowed; outlives the thread
};

class GMClient : public Engine::Thread {
public:
    // Send and receive buffers of the connection, in bytes.
    static constexpr Engine::Int32 kBufferSize = 2097152;
    // Longest wait for the login answer (ms): a silent server fails the login.
    static constexpr Engine::UInt64 kLoginWaitMs = 10000;
    // Pause between two failed reconnect attempts (ms).
    static constexpr Engine::UInt64 kReconnectPauseMs = 1000;

    GMClient();
    ~GMClient() override;
    GMClient(const GMClient&) = delete;
    GMClient& operator=(const GMClient&) = delete;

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
    void reconnect();

    // The handler of an action, made on first use; null when none is registered.
    GMClientHandler* getHandler(GMAction action);
    GMRequest* getRequest(const char* serialID);
    // Records a request; a later one with the same serial id replaces it.
    void addRequest(const char* serialID, GMAction action, const char* requestData);
    // Answers a command and forgets its request; true when the answer was handed to the link.
    // Called on the GM thread with mClientMutex held (by the handlers).
    bool sendResponse(const char* serialID, GMResult result, const char* jsonString);

    static void netCallback(void* param, Engine::Int32 event);

    // Test seams: the longest wait for the login answer and the reconnect pause (ms).
    void setLoginWait(Engine::UInt64 ms) { mLoginWaitMs = ms; }
    void setReconnectPause(Engine::UInt64 ms) { mReconnectPauseMs = ms; }

private:
    void serveFrame(const char* data, Engine::Int32 length);
    void serveCommand(const char* data, Engine::Int32 length);
    // Sends the login over a link and waits for the answer.
    bool loginOver(Engine::Net::Client& client);
    void startReconnect();
    // Pauses between reconnect attempts; false once the link is shut down.
    bool pauseBeforeRetry();

    // Guarded by mClientMutex
    std::unique_ptr<Engine::Net::Client> mClient;
    Engine::Mutex mClientMutex;
    // Set at start-up
    char mHostname[64];
    Engine::Int32 mHostport;
    Engine::Int32 mServerID;
    char mServerName[64];
    std::atomic<bool> mIsRunning;
    std::atomic<Engine::UInt64> mLoginWaitMs;
    std::atomic<Engine::UInt64> mReconnectPauseMs;
    Engine::ConsoleLogger mLogger;
    // GM thread only
    std::map<GMAction, std::unique_ptr<GMClientHandler>> mHandlers;
    // GM thread (a lost link), then the main thread once the GM thread has stopped
    std::unique_ptr<GMSReconnectThread> mReconnectThread;
    // Guarded by mMutexGMRequests
    std::map<std::string, GMRequest> mGMRequests;
    Engine::Mutex mMutexGMRequests;
};
