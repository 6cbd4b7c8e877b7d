#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Types.h"

namespace NetTest {

// Polls cond every millisecond until it holds or timeoutMs passes; the last value of cond.
bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 3000);

// Records the (id, event) pairs a server or client callback receives, from any thread.
class EventLog {
public:
    static void onServerEvent(void* param, Engine::Int32 id, Engine::Int32 event);
    static void onClientEvent(void* param, Engine::Int32 event);

    std::vector<std::pair<int, int>> events() const;
    int count(int event) const;
    int countFor(int id, int event) const;
    // Ids of SE_Connected events, in order.
    std::vector<int> connectedIds() const;
    // Waits for the n-th event of that kind (bounded); its id, or -1.
    int waitForEvent(int event, int n = 1, int timeoutMs = 3000) const;

private:
    void add(int id, int event);
    mutable std::mutex mMutex;
    std::vector<std::pair<int, int>> mEvents;
};

// A plain blocking TCP socket on 127.0.0.1, for peers that must misbehave or read the raw
// frames. Every read is bounded by a timeout.
class RawSocket {
public:
    RawSocket() = default;
    explicit RawSocket(int fd) : mFd(fd) {}
    ~RawSocket();
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    RawSocket(RawSocket&& other) noexcept : mFd(other.mFd) { other.mFd = -1; }

    bool connect(std::uint16_t port);
    bool sendAll(const void* data, size_t length);
    bool sendFrame(const std::vector<std::uint8_t>& payload);
    // Reads one whole net frame's payload; false on timeout or close.
    bool readFrame(std::vector<std::uint8_t>& payload, int timeoutMs = 3000);
    // True when the peer closed the connection within timeoutMs (reads discard data).
    bool waitClosed(int timeoutMs = 3000);
    void close();
    int fd() const { return mFd; }

private:
    bool readExact(std::uint8_t* out, size_t length, int timeoutMs);
    int mFd = -1;
};

// A listening socket on an ephemeral loopback port that accepts on demand.
class RawListener {
public:
    RawListener();
    ~RawListener();
    std::uint16_t port() const { return mPort; }
    // Accepts one connection within timeoutMs; an invalid socket on timeout.
    RawSocket accept(int timeoutMs = 3000);

private:
    int mFd = -1;
    std::uint16_t mPort = 0;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
std::uint16_t unusedPort();

// Captures standard output for the scope (the "Network" log goes there).
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    // The text captured so far; ends the capture.
    std::string finish();
    static int occurrences(const std::string& text, const std::string& needle);

private:
    bool mActive = true;
};

}  // namespace NetTest
