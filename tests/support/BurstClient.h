#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Compress.h"
#include "Engine/Types.h"
#include "support/WireFrame.h"

// A client of a game listener on one socket that writes its requests as it likes: many in one
// write, as a flooding client does. A thread of its own reads and decodes (LZW) every frame the
// server sends as it comes (a client that stops reading is closed) and keeps each with the
// time it arrived. The owner's thread sends and waits; every wait is bounded.
class BurstClient {
public:
    using Clock = std::chrono::steady_clock;
    // A decoded frame and when it arrived.
    struct Received {
        std::string mBytes;
        Clock::time_point mAt;
    };

    ~BurstClient() { close(); }

    bool connect(Engine::UInt16 port) {
        mFd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (mFd < 0) return false;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        if (::connect(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return false;
        int noDelay = 1;
        setsockopt(mFd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        // A write the world stops taking gives up after this long.
        timeval limit{kWriteLimitSeconds, 0};
        setsockopt(mFd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        mReader = std::thread([this] { readLoop(); });
        return true;
    }

    // One frame: UInt16 little-endian length (its own two bytes included), then the message.
    static std::string frame(const std::string& message) { return wireFrame(message); }

    // Writes every byte (one write call unless the socket takes less); false when the world
    // closed or stopped taking bytes for kWriteLimitSeconds.
    bool write(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(mFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // The frames received so far whose first byte is id, in order.
    std::vector<Received> received(Engine::UInt8 id) const {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<Received> out;
        for (const Received& one : mReceived)
            if (static_cast<Engine::UInt8>(one.mBytes[0]) == id) out.push_back(one);
        return out;
    }
    size_t count(Engine::UInt8 id) const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCounts[id];
    }
    // True once count frames with id have come (within timeoutMs).
    bool waitCount(Engine::UInt8 id, size_t count, int timeoutMs) const {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (this->count(id) >= count) return true;
            if (Clock::now() >= deadline || mClosed) return this->count(id) >= count;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // True once nothing arrived for quietMs (within timeoutMs): what a login sends is in.
    bool waitQuiet(int quietMs, int timeoutMs) const {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t seen = size();
        Clock::time_point since = Clock::now();
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kQuietPollMs));
            const size_t now = size();
            if (now != seen) {
                seen = now;
                since = Clock::now();
            } else if (Clock::now() - since >= std::chrono::milliseconds(quietMs)) {
                return true;
            }
        }
        return false;
    }
    bool isClosed() const { return mClosed; }
    // Keep only the counts of what arrives from now on, not the frames (a flood's answers).
    void countOnly() { mCountOnly = true; }
    // Forgets what was received (the frames of a phase before the next).
    void clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        mReceived.clear();
        mCounts.fill(0);
    }

    void close() {
        mStop = true;
        if (mReader.joinable()) mReader.join();
        if (mFd >= 0) ::close(mFd);
        mFd = -1;
    }

private:
    static constexpr int kWriteLimitSeconds = 60;
    static constexpr int kPollMs = 20;
    static constexpr int kQuietPollMs = 5;

    size_t size() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mReceived.size();
    }
    static constexpr Engine::Int32 kDecodedSize = 1 << 17;

    void readLoop() {
        std::string input;
        std::vector<char> chunk(1 << 16);
        std::vector<char> decoded(kDecodedSize);
        Engine::Compress decoder;
        while (!mStop) {
            pollfd watch{mFd, POLLIN, 0};
            if (::poll(&watch, 1, kPollMs) <= 0) continue;
            const ssize_t n = ::recv(mFd, chunk.data(), chunk.size(), 0);
            if (n <= 0) {
                mClosed = true;
                return;
            }
            const Clock::time_point now = Clock::now();
            input.append(chunk.data(), static_cast<size_t>(n));
            size_t at = 0;
            std::vector<Received> frames;
            while (input.size() - at >= 2) {
                const size_t length =
                    static_cast<unsigned char>(input[at]) |
                    (static_cast<size_t>(static_cast<unsigned char>(input[at + 1])) << 8);
                if (length <= 2) {
                    mClosed = true;
                    return;
                }
                if (input.size() - at < length) break;
                const Engine::Int32 size = decoder.decompress(
                    input.data() + at + 2, static_cast<Engine::Int32>(length - 2), decoded.data(),
                    kDecodedSize);
                at += length;
                if (size <= 0) {
                    mClosed = true;
                    return;
                }
                frames.push_back({std::string(decoded.data(), static_cast<size_t>(size)), now});
            }
            input.erase(0, at);
            std::lock_guard<std::mutex> lock(mMutex);
            for (Received& one : frames) {
                ++mCounts[static_cast<Engine::UInt8>(one.mBytes[0])];
                if (!mCountOnly) mReceived.push_back(std::move(one));
            }
        }
    }

    int mFd = -1;
    std::thread mReader;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mClosed{false};
    std::atomic<bool> mCountOnly{false};
    mutable std::mutex mMutex;
    // Guarded by mMutex: the frames, and how many came of each first byte.
    std::vector<Received> mReceived;
    std::array<size_t, 256> mCounts{};
};
