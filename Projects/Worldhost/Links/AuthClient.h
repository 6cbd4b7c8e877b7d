#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <string>

#include "Engine/Types.h"
#include "Projects/Public/LinkClient.h"

// Rebuilds a lost Gatehost connection. One at a time; owned by its AuthClient.
class GHReconnectThread : public LinkReconnectThread {
public:
    using LinkReconnectThread::LinkReconnectThread;
};

// The link to Gatehost: sends one verification request per client login and keeps the answers,
// in arrival order, until the frame collects them. A lost connection is rebuilt by a
// GHReconnectThread while requests keep queueing.
//
// Threads: the main thread calls every operation; the reconnect thread only installs the new
// connection under mClientMutex. Connection events are raised on the thread that calls into
// the connection (normally the main thread inside update()).
class AuthClient : public LinkClient {
public:
    struct Request {
        Engine::Int32 mClientID = -1;    // the game client's connection id
        Engine::Int32 mAccountType = 0;  // AuthType of the login channel
        std::string mIdentifyCode;
    };

    struct Response {
        Engine::Int32 mClientID = -1;
        Engine::Int32 mChannel = 0;
        char mAccount[64] = {};  // verified account in lower case; empty when refused
        char mExtraLoginData[512] = {};
    };

    // Send and receive buffers of the connection, in bytes.
    static constexpr Engine::Int32 kBufferSize = 2097152;
    AuthClient();
    ~AuthClient() override;

    // Connects to Gatehost; false when already connected or when the connection fails.
    [[nodiscard]] bool startup(const char* hostname, Engine::Int32 hostport);
    // Once per frame: takes the answers that came in, then sends the queued requests.
    void update();
    // Closes the link, waiting for a reconnect under way; harmless when it never connected.
    // Queued requests and answers stay.
    void shutdown();

    // Queues a request; it goes out with the next update() that has a connection.
    void requestAuth(Engine::Int32 clientID, Engine::Int32 accountType, const char* identifyCode);
    // Moves the oldest answer into response; false when none is waiting.
    bool hasResponse(Response& response);
    size_t getRequestCount() const { return mRequests.size(); }
    size_t getResponseCount() const { return mResponses.size(); }
    // True while the link has a connection that is not known to be closed.
    bool isConnected();

    // Rebuilds the connection: until it is up or the link is shut down (reconnect thread).
    void reconnect() override;
    static void netCallback(void* param, Engine::Int32 event);

private:
    void receiveAnswers();
    void sendRequests();

    // Main thread only
    std::list<Request> mRequests;
    std::list<Response> mResponses;
};
