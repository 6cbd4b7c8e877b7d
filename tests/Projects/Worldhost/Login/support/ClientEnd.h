#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "Engine/Net/Client.h"
#include "support/WireFrame.h"

// A game client's end of a connection to the world server's listener, as a real client reads
// it: plain frames out, each received frame decompressed. Test thread only; every wait is
// bounded.
class ClientEnd {
public:
    static constexpr int kBufferSize = 65536;
    static constexpr int kPollMs = 2;

    ClientEnd() : mClient(kBufferSize, kBufferSize, true) {}

    bool connect(Engine::UInt16 port) { return mClient.connectTo("127.0.0.1", port); }
    bool send(const std::string& message) {
        return mClient.sendData(message.data(), static_cast<Engine::Int32>(message.size()));
    }

    // The next message, or "" when none comes within timeoutMs.
    std::string receive(int timeoutMs = 5000) {
        const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            Engine::Int32 length = 0;
            const char* data = mClient.recvData(length);
            if (data != nullptr && length > 0)
                return std::string(data, static_cast<size_t>(length));
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        } while (clock::now() < deadline);
        return std::string();
    }

    // The next message while the world server runs frames (frame() between polls): what a
    // frame sends, such as the greeting of a new connection, or "" after timeoutMs.
    template <typename Frame>
    std::string receiveRunning(Frame frame, int timeoutMs = 5000) {
        const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            frame();
            Engine::Int32 length = 0;
            const char* data = mClient.recvData(length);
            if (data != nullptr && length > 0)
                return std::string(data, static_cast<size_t>(length));
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        } while (clock::now() < deadline);
        return std::string();
    }

    // True once the server has closed the connection (within timeoutMs); messages still
    // arriving meanwhile are counted in mDropped.
    bool waitClosed(int timeoutMs = 5000) {
        const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            Engine::Int32 length = 0;
            if (mClient.recvData(length) != nullptr && length > 0) ++mDropped;
            if (!mClient.isConnected()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        } while (clock::now() < deadline);
        return false;
    }

    void close() { mClient.shutdown(); }

    int mDropped = 0;

private:
    using clock = std::chrono::steady_clock;
    Engine::Net::Client mClient;
};

// A raw TCP connection that writes several plain frames with one write, so that they reach
// the server together.
class RawClientEnd {
public:
    ~RawClientEnd() {
        if (mFd >= 0) ::close(mFd);
    }
    bool connect(Engine::UInt16 port) {
        mFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        return mFd >= 0 && ::connect(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    // One frame: UInt16 little-endian length (its own two bytes included), then the message.
    static std::string frame(const std::string& message) { return wireFrame(message); }
    bool writeAll(const std::string& bytes) {
        return ::write(mFd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

private:
    int mFd = -1;
};
