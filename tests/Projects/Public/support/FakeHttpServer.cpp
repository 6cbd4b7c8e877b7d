/*
 * Serves scripted HTTP replies on the loopback interface, and sets up two endpoints for connection
 * failures: a bound port that does not listen and a listener whose accept queue is full. The
 * server's single background thread finishes with one connection before it accepts the next. It
 * shares the scripted replies, the default reply and the recorded requests with callers under
 * mMutex, and signals mChanged after recording a request. A reply is chosen once its request has
 * been read, so it must be set before then.
 */
#include "support/FakeHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kAcceptPollMs = 20;
constexpr int kReadPollMs = 2000;
constexpr std::size_t kMaxRequestBytes = 1 << 20;

// A negative backlog binds without listening.
int bindLocal(int backlog, int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname() reads back below.
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        (backlog >= 0 && ::listen(fd, backlog) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Reads until the peer closes, the timeout passes or done(buffer) holds.
template <typename Done>
void readUntil(int fd, std::string& buffer, Done done) {
    char chunk[4096];
    // Testing done() first means data already in the buffer is accepted without polling. The
    // timeout restarts with each poll, so it limits silence between chunks, not the whole read.
    while (!done(buffer) && buffer.size() < kMaxRequestBytes) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kReadPollMs) <= 0) return;
        ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0) return;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

FakeHttpServer::FakeHttpServer() = default;

FakeHttpServer::~FakeHttpServer() {
    // The thread must be joined before any descriptor is closed, because it polls mListenFd and
    // adds to mHeld without expecting either to go away.
    mStop = true;
    if (mThread.joinable()) mThread.join();
    if (mListenFd >= 0) ::close(mListenFd);
    for (int fd : mHeld) ::close(fd);
}

bool FakeHttpServer::start() {
    mListenFd = bindLocal(SOMAXCONN, mPort);
    if (mListenFd < 0) return false;
    mThread = std::thread([this] { serve(); });
    return true;
}

std::string FakeHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

void FakeHttpServer::setDefaultReply(const Reply& reply) {
    std::lock_guard<std::mutex> lock(mMutex);
    mDefaultReply = reply;
}

void FakeHttpServer::pushReply(const Reply& reply) {
    std::lock_guard<std::mutex> lock(mMutex);
    mScript.push_back(reply);
}

std::vector<FakeHttpServer::Request> FakeHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

std::size_t FakeHttpServer::requestCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests.size();
}

bool FakeHttpServer::waitForRequests(std::size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mMutex);
    // The predicate is tested before sleeping, so requests that arrived earlier count and the call
    // returns at once.
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return mRequests.size() >= count; });
}

void FakeHttpServer::serve() {
    while (!mStop) {
        pollfd p{mListenFd, POLLIN, 0};
        // The short timeout brings the loop back to check mStop even when no client connects.
        if (::poll(&p, 1, kAcceptPollMs) <= 0) continue;
        int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) handle(fd);
    }
}

void FakeHttpServer::handle(int fd) {
    ++mConnections;
    // True from handleOne() means the connection stays open for another request; false means it
    // was closed or parked in mHeld.
    while (!mStop && handleOne(fd)) {
    }
}

bool FakeHttpServer::handleOne(int fd) {
    std::string data;
    readUntil(fd, data,
              [](const std::string& b) { return b.find("\r\n\r\n") != std::string::npos; });
    std::size_t headEnd = data.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        ::close(fd);
        return false;
    }
    Request request;
    std::size_t lineEnd = data.find("\r\n");
    std::string requestLine = data.substr(0, lineEnd);
    std::size_t sp1 = requestLine.find(' ');
    std::size_t sp2 = requestLine.find(' ', sp1 + 1);
    request.method = requestLine.substr(0, sp1);
    request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t pos = lineEnd + 2;
    // For "GET / HTTP/1.1\r\nHost: a\r\n\r\n" lineEnd is 14, pos starts at 16 and headEnd is 23.
    // The search finds the line break at 23, and pos becomes 25, which ends the loop.
    while (pos < headEnd) {
        std::size_t next = data.find("\r\n", pos);
        std::string line = data.substr(pos, next - pos);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            // Names are stored in lower case so that lookups such as "content-length" match
            // however the client wrote them. A repeated header keeps its last value.
            request.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
        }
        pos = next + 2;
    }
    std::size_t bodyLength = 0;
    auto length = request.headers.find("content-length");
    if (length != request.headers.end())
        bodyLength = std::strtoul(length->second.c_str(), nullptr, 10);
    // The 4 covers the "\r\n\r\n" after the headers. The first read may already have brought part
    // of the body, so the total is compared with the whole buffer.
    const std::size_t total = headEnd + 4 + bodyLength;
    readUntil(fd, data, [total](const std::string& b) { return b.size() >= total; });
    request.body = data.substr(headEnd + 4, bodyLength);

    Reply reply;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mScript.empty()) {
            reply = mDefaultReply;
        } else {
            // Scripted replies are used once each, in the order pushed; the default serves
            // whenever the script is empty.
            reply = mScript.front();
            mScript.pop_front();
        }
        mRequests.push_back(request);
        // A hanging reply leaves the client connected but unanswered. The descriptor now belongs
        // to mHeld, and the destructor closes it.
        if (reply.hang) mHeld.push_back(fd);
    }
    mChanged.notify_all();
    if (reply.hang) return false;

    const bool keepAlive = mKeepAlive.load();
    std::string out =
        "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n" +
        "Content-Type: text/plain\r\nContent-Length: " + std::to_string(reply.body.size()) +
        (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n") +
        reply.body;
    std::size_t sent = 0;
    while (sent < out.size()) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
        // client into an error return, where SIGPIPE would by default end the whole process.
        ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    if (keepAlive && sent == out.size()) return true;
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    return false;
}

ClosedLocalPort::ClosedLocalPort() {
    // Keeping the socket bound but not listening reserves the port, so connects to it are refused
    // while this object lives.
    mFd = bindLocal(-1, mPort);
    if (mFd < 0) mPort = 0;
}

ClosedLocalPort::~ClosedLocalPort() {
    if (mFd >= 0) ::close(mFd);
}

FullBacklogListener::FullBacklogListener() {
    // With a backlog of 0 one finished connection fills the accept queue; the kernel then
    // drops further SYNs, so later connects stay pending until they time out.
    mListenFd = bindLocal(0, mPort);
    if (mListenFd < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(mPort));
    constexpr int kFillerWaitMs = 1000;
    constexpr int kPendingCheckMs = 200;
    for (int i = 0; i < 2; ++i) {
        // Non-blocking sockets let connect() return at once, leaving poll() to bound the wait.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        mFillers.push_back(fd);
        int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        if (rc != 0 && errno != EINPROGRESS) return;
        pollfd p{fd, POLLOUT, 0};
        int ready = ::poll(&p, 1, i == 0 ? kFillerWaitMs : kPendingCheckMs);
        // The first filler must be established, the second must still wait for its SYN-ACK.
        if (i == 0 && ready != 1) return;
        // A poll() result of 0 means the second connect was still pending after 200 ms, which
        // shows the queue is full. Any earlier return leaves mOk untouched.
        if (i == 1) mOk = ready == 0;
    }
}

FullBacklogListener::~FullBacklogListener() {
    for (int fd : mFillers) ::close(fd);
    if (mListenFd >= 0) ::close(mListenFd);
}
