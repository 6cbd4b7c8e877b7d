/*
 * Lets network tests act as the far end of a connection and watch what the network reports. Raw
 * loopback sockets build and read frames by hand, so a test can check exact bytes or break the
 * format. EventLog takes callbacks from other threads under its mutex, while the test thread polls
 * copies of the list through waitUntil. RawListener passes accepted descriptors to RawSocket
 * objects, which own and close them.
 */
#include "support/NetTestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace NetTest {

bool waitUntil(const std::function<bool()>& cond, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A last check after the deadline catches a condition that came true during the final sleep,
    // and tests cond once even when timeoutMs is 0.
    return cond();
}

void EventLog::onServerEvent(void* param, Engine::Int32 id, Engine::Int32 event) {
    static_cast<EventLog*>(param)->add(id, event);
}

void EventLog::onClientEvent(void* param, Engine::Int32 event) {
    // Client events carry no id and are stored under -1, which waitForEvent also returns on
    // timeout; count tells the two apart.
    static_cast<EventLog*>(param)->add(-1, event);
}

void EventLog::add(int id, int event) {
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.emplace_back(id, event);
}

std::vector<std::pair<int, int>> EventLog::events() const {
    std::lock_guard<std::mutex> lock(mMutex);
    // The copy is made while the lock is held, so callers can loop over it without blocking add.
    return mEvents;
}

int EventLog::count(int event) const {
    int n = 0;
    for (const auto& e : events()) n += e.second == event ? 1 : 0;
    return n;
}

int EventLog::countFor(int id, int event) const {
    int n = 0;
    for (const auto& e : events()) n += (e.first == id && e.second == event) ? 1 : 0;
    return n;
}

std::vector<int> EventLog::connectedIds() const {
    std::vector<int> ids;
    for (const auto& e : events())
        if (e.second == 512) ids.push_back(e.first);
    return ids;
}

int EventLog::waitForEvent(int event, int n, int timeoutMs) const {
    if (!waitUntil([&] { return count(event) >= n; }, timeoutMs)) return -1;
    int seen = 0;
    for (const auto& e : events()) {
        if (e.second == event && ++seen == n) return e.first;
    }
    return -1;
}

RawSocket::~RawSocket() { close(); }

void RawSocket::close() {
    if (mFd >= 0) ::close(mFd);
    // Resetting to -1 keeps a later close or the destructor from closing a descriptor number the
    // system has since reused.
    mFd = -1;
}

bool RawSocket::connect(std::uint16_t port) {
    close();
    mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool RawSocket::sendAll(const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test process. send may take only part of the data, hence the loop.
        ssize_t n = ::send(mFd, p, length, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool RawSocket::sendFrame(const std::vector<std::uint8_t>& payload) {
    // The length counts its own two bytes, low byte first: 298 payload bytes give 300, sent as 2C
    // 01. A payload may have at most 65533 bytes, or the total no longer fits the field.
    const size_t total = payload.size() + 2;
    std::vector<std::uint8_t> frame;
    frame.push_back(static_cast<std::uint8_t>(total & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(total >> 8));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return sendAll(frame.data(), frame.size());
}

bool RawSocket::readExact(std::uint8_t* out, size_t length, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (length > 0) {
        // Each poll gets only the time left, so a peer that trickles bytes cannot stretch the
        // limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd wait{mFd, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left)) <= 0) return false;
        ssize_t n = ::recv(mFd, out, length, 0);
        if (n <= 0) return false;
        out += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool RawSocket::readFrame(std::vector<std::uint8_t>& payload, int timeoutMs) {
    std::uint8_t field[2];
    if (!readExact(field, 2, timeoutMs)) return false;
    const size_t total = field[0] | (static_cast<size_t>(field[1]) << 8);
    // A total below 2 would make total - 2 wrap round to a huge size.
    if (total < 2) return false;
    payload.assign(total - 2, 0);
    return total == 2 || readExact(payload.data(), payload.size(), timeoutMs);
}

bool RawSocket::waitClosed(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char sink[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{mFd, POLLIN, 0};
        if (::poll(&wait, 1, 10) <= 0) continue;
        ssize_t n = ::recv(mFd, sink, sizeof sink, 0);
        // Zero is an orderly close; an error such as a reset counts as closed too.
        if (n <= 0) return true;
    }
    return false;
}

RawListener::RawListener() {
    mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(mFd, 16) != 0) {
        ADD_FAILURE() << "raw listener failed";
        return;
    }
    socklen_t length = sizeof address;
    getsockname(mFd, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
}

RawListener::~RawListener() {
    if (mFd >= 0) ::close(mFd);
}

RawSocket RawListener::accept(int timeoutMs) {
    pollfd wait{mFd, POLLIN, 0};
    // Polling first bounds the wait, because accept4 on this blocking socket has no timeout.
    if (::poll(&wait, 1, timeoutMs) <= 0) return RawSocket();
    return RawSocket(::accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC));
}

std::uint16_t unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

StdoutCapture::StdoutCapture() {
    // Flushing first keeps text that is already buffered out of the capture.
    fflush(stdout);
    testing::internal::CaptureStdout();
}

StdoutCapture::~StdoutCapture() {
    if (mActive) finish();
}

std::string StdoutCapture::finish() {
    if (!mActive) return std::string();
    // Cleared first so that the destructor or a second finish does not end the capture again.
    mActive = false;
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

int StdoutCapture::occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    // Stepping by one counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

}  // namespace NetTest
