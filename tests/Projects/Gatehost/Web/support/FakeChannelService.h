#pragma once

#include <atomic>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Engine/Mutex.h"

// A scriptable stand-in for a channel's verification web service on 127.0.0.1. It serves one
// HTTP/1.1 request per connection, records each request and answers the next canned reply
// (or the default one). Threads: the test thread scripts and reads; one server thread
// serves. Every wait is bounded.
class FakeChannelService {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    struct Request {
        std::string mMethod;
        std::string mTarget;  // path and query as sent
        std::string mPath;
        std::string mQuery;  // after "?", as sent
        Fields mHeaders;     // names lower-cased
        std::string mBody;

        std::string header(const std::string& lowerName) const;
        // The parts of a multipart/form-data body, in order.
        Fields formFields() const;
        // The query's parameters in order, percent-decoded ("+" as space).
        Fields queryFields() const;
    };

    struct Reply {
        std::string mBody;
        int mStatus = 200;
        // Close the connection after reading the request, without any answer.
        bool mDrop = false;
    };

    FakeChannelService();
    ~FakeChannelService();
    FakeChannelService(const FakeChannelService&) = delete;
    FakeChannelService& operator=(const FakeChannelService&) = delete;

    // Binds an ephemeral port on 127.0.0.1 and starts serving.
    [[nodiscard]] bool start();
    void stop();

    int port() const { return mPort; }
    // "http://127.0.0.1:<port>" followed by pathAndQuery.
    std::string url(const std::string& pathAndQuery = "/verify") const;

    // Replies are used in the order pushed; when none is left the default answers.
    void pushReply(const Reply& reply);
    void pushReply(const std::string& body) { pushReply(Reply{body}); }
    void setDefaultReply(const Reply& reply);

    std::vector<Request> requests();
    size_t requestCount();
    // The last request; a default Request when none came.
    Request lastRequest();
    void clearRequests();

    // A URL on 127.0.0.1 where nothing listens (a port just bound and released).
    static std::string closedUrl();

private:
    void serve();
    void handleConnection(int fd);
    Reply nextReply();

    int mListenFd = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;

    // Guarded by mLock
    Engine::Mutex mLock;
    std::deque<Reply> mReplies;
    Reply mDefaultReply;
    std::vector<Request> mRequests;
};
