#pragma once

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/ScopedLock.h"
#include "Engine/Thread.h"
#include "Engine/Timer.h"
#include "Engine/Net/Client.h"
#include "Engine/Types.h"

class LinkClient;

// Rebuilds a lost link on a thread of its own (LinkClient::reconnect). Each link names its
// own kind; one runs at a time, owned by its link.
class LinkReconnectThread : public Engine::Thread {
public:
    explicit LinkReconnectThread(LinkClient* link) : mLink(link) {}
    void run() override;

private:
    LinkClient* mLink;  // borrowed; outlives the thread
};

// What the links of the world server to its outside servers share: one connection guarded by
// mClientMutex, the first connect, the login answer awaited for a bounded time, the pause
// between failed attempts that a shutdown cuts short, and the reconnect thread.
//
// Threads: the owner's thread and the reconnect thread. Connection events are raised on the
// thread that calls into the connection.
class LinkClient {
public:
    // Pause between two failed reconnect or login attempts (ms).
    static constexpr Engine::UInt64 kReconnectPauseMs = 1000;
    // Longest wait for a login answer (ms): a silent server fails the login.
    static constexpr Engine::UInt64 kLoginWaitMs = 10000;

    LinkClient(const LinkClient&) = delete;
    LinkClient& operator=(const LinkClient&) = delete;

    // Test seams: the longest wait for the login answer and the reconnect pause (ms).
    void setLoginWait(Engine::UInt64 ms) { mLoginWaitMs = ms; }
    void setReconnectPause(Engine::UInt64 ms) { mReconnectPauseMs = ms; }

    // The reconnect thread's work.
    virtual void reconnect() = 0;

protected:
    // peerName names the server in the log lines ("Connecting to <peerName>...").
    LinkClient(const char* loggerName, const char* peerName, Engine::Int32 bufferSize,
               Engine::Net::ClientCallback callback);
    virtual ~LinkClient();

    // A new connection with the link's buffers, decompressing what it receives.
    std::unique_ptr<Engine::Net::Client> makeConnection() const;
    // Closes and drops a connection without raising its closed event.
    static void closeConnection(std::unique_ptr<Engine::Net::Client>& client);
    // Stores the peer's address, connects and installs the connection (the link's callback
    // on it); false when one is installed already or the connect fails. Logs the attempt
    // and its outcome. Takes mClientMutex.
    bool connectFirst(const char* hostname, Engine::Int32 hostport);
    // Connects a new connection to the stored address, pausing after each failure, until one
    // is up (returned, its callback set when withCallback) or the link stops (null).
    std::unique_ptr<Engine::Net::Client> connectRetrying(bool withCallback);
    // Waits for the reconnect pause unless the link stops meanwhile; false when it stopped.
    bool pauseBeforeRetry();
    // Replaces the reconnect thread by a new one and starts it; false (logged) when it cannot.
    bool startReconnectThread(LinkReconnectThread* thread);
    // Waits for a reconnect under way to end and forgets it.
    void stopReconnectThread();

    // Waits at most the login wait for a message whose first byte is `id` and that is at least
    // minLength bytes long, on `client` or, when client is null, on the installed connection
    // (taken under mClientMutex for each look, so that the reconnect thread never holds it
    // while sleeping). Other messages are dropped. answer(data, length) decides the login
    // (true: accepted). No answer within the wait, a lost connection or a shutdown fails it;
    // answered tells whether an answer came.
    template <typename Answer>
    bool awaitLogin(Engine::Net::Client* client, Engine::UInt8 id, Engine::Int32 minLength,
                    Answer&& answer, bool* answered = nullptr);
    // Sends a login request on the installed connection (mClientMutex held) and marks a login
    // pending until the awaitLogin that follows returns; false when it cannot be sent.
    bool sendLoginRequest(const void* request, Engine::Int32 length) {
        mLoginPending = true;
        if (mClient && mClient->sendData(request, length)) return true;
        mLoginPending = false;
        return false;
    }
    // Whether the frame may read the installed connection: not while a login waits for its
    // answer there (the reconnect thread's), or the frame could take the answer and the
    // login would wait out its time and fail.
    bool linkReadable() const { return !mLoginPending; }

    // Guarded by mClientMutex
    std::unique_ptr<Engine::Net::Client> mClient;
    mutable Engine::Mutex mClientMutex;
    // Set at start-up
    char mHostname[64];
    Engine::Int32 mHostport;
    // Shared with the reconnect thread and the connection's events
    std::atomic<bool> mIsRunning;
    std::atomic<bool> mShuttingDown;
    std::atomic<Engine::UInt64> mLoginWaitMs;
    std::atomic<Engine::UInt64> mReconnectPauseMs;
    std::atomic<bool> mLoginPending{false};
    Engine::ConsoleLogger mLogger;

private:
    std::string mPeerName;
    Engine::Int32 mBufferSize;
    Engine::Net::ClientCallback mCallback;
    std::unique_ptr<LinkReconnectThread> mReconnectThread;
};

template <typename Answer>
bool LinkClient::awaitLogin(Engine::Net::Client* client, Engine::UInt8 id,
                            Engine::Int32 minLength, Answer&& answer, bool* answered) {
    if (answered != nullptr) *answered = false;
    // However it ends, the frame may read the link again.
    struct PendingEnd {
        std::atomic<bool>& mPending;
        ~PendingEnd() { mPending = false; }
    } pendingEnd{mLoginPending};
    Engine::Timer timer;
    const Engine::UInt64 deadline = timer.now() + mLoginWaitMs;
    while (timer.now() < deadline && !mShuttingDown) {
        {
            std::unique_ptr<Engine::ScopedLock> lock;
            Engine::Net::Client* link = client;
            if (link == nullptr) {
                lock.reset(new Engine::ScopedLock(mClientMutex));
                link = mClient.get();
            }
            if (link == nullptr || !link->isConnected()) return false;
            Engine::Int32 length = 0;
            const char* data = link->recvData(length);
            if (data != nullptr && length > 0) {
                if (static_cast<Engine::UInt8>(data[0]) == id && length >= minLength) {
                    if (answered != nullptr) *answered = true;
                    return answer(data, length);
                }
                continue;
            }
        }
        timer.sleep(1);
    }
    return false;
}
