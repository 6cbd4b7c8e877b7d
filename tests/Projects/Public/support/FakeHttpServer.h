#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests. One thread accepts
// and serves connections one at a time; every request is recorded and answered from a
// script of replies (then the default reply), with "Connection: close", or, with keep-alive
// set, on the same connection until the client closes it or leaves it idle for 2 s.
class FakeHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body = "ok";
        bool hang = false;  // read the request, never answer, keep the connection open
    };

    struct Request {
        std::string method;
        std::string target;                          // path and query as sent
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };

    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // Binds 127.0.0.1:0 and starts serving; false when the socket could not be made.
    bool start();
    int port() const { return mPort; }
    // "http://127.0.0.1:<port>" + path
    std::string url(const std::string& path) const;

    void setDefaultReply(const Reply& reply);
    // Set before the requests it is for.
    void setKeepAlive(bool keepAlive) { mKeepAlive = keepAlive; }
    // Connections accepted so far.
    std::size_t connectionCount() const { return mConnections.load(); }
    // Replies for the next requests, in order, before the default reply applies again.
    void pushReply(const Reply& reply);

    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    // Waits until at least count requests were received or timeoutMs passed.
    bool waitForRequests(std::size_t count, int timeoutMs) const;

private:
    void serve();
    void handle(int fd);
    // Reads and answers one request; true when the connection stays open for the next.
    bool handleOne(int fd);

    int mListenFd = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mKeepAlive{false};
    std::atomic<std::size_t> mConnections{0};
    std::thread mThread;

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    Reply mDefaultReply;
    std::deque<Reply> mScript;
    std::vector<Request> mRequests;
    std::vector<int> mHeld;  // connections of hanging replies, closed at destruction
};

// A port on 127.0.0.1 where nothing listens: the socket stays bound without listening for
// the holder's lifetime, so connecting is refused and no other test can take the port.
class ClosedLocalPort {
public:
    ClosedLocalPort();
    ~ClosedLocalPort();
    ClosedLocalPort(const ClosedLocalPort&) = delete;
    ClosedLocalPort& operator=(const ClosedLocalPort&) = delete;
    int port() const { return mPort; }  // 0 when no port could be bound

private:
    int mFd = -1;
    int mPort = 0;
};

// A listener whose accept queue is full and never served: connecting to it times out, so
// no request ever leaves the client.
class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    bool ok() const { return mOk; }
    int port() const { return mPort; }

private:
    int mListenFd = -1;
    std::vector<int> mFillers;
    int mPort = 0;
    bool mOk = false;
};
