/*
 * One worker thread owns each connection from accept to close: it cuts incoming bytes into frames,
 * hands login payloads to the check, and puts the coded answers on the connection's output buffer,
 * which is flushed at the end of each turn. Incoming payloads are read as they are, while outgoing
 * messages pass through the connection's coder. Framing and socket calls come from
 * LoopbackEcho::detail. The constructor listens and starts the thread, so a caller can read the
 * port as soon as it returns, put load on it, and read the login count and CPU time while the
 * thread still runs.
 */
#pragma once

// The plain login server the world's login road is measured against: one thread,
// level-triggered epoll, the world's net frames. On connect it greets as the world does; a
// login is checked (the HM signature, an MD5 over the account and key), its account looked
// up (made on first sight), and answered with S2C_Login (logged in, a player bound, a
// 32-digit session) and a 1 KiB record, both in one frame LZW-coded by a coder per connection
// as the world's listener codes them. The bots of tools/botclient log in to it unchanged.

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Engine/Compress.h"
#include "Engine/StringUtils.h"
#include "LoopbackEcho.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"

namespace LoginReference {

// The id of the record that follows a login answer: none the bots know, so they skip it.
constexpr Engine::UInt8 kRecordId = 0xFF;
// Counts the id byte too, so the whole record is exactly this long.
constexpr size_t kRecordBytes = 1024;

class Server {
public:
    // The thread starts last because run() uses the port's socket, the epoll and the key at once.
    // A client that connects before the first accept waits in the listen backlog.
    explicit Server(std::string key) : mKey(std::move(key)) {
        mListen = LoopbackEcho::detail::listenLoopback(mPort);
        mEpoll = epoll_create1(EPOLL_CLOEXEC);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = mListen;
        epoll_ctl(mEpoll, EPOLL_CTL_ADD, mListen, &event);
        mThread = std::thread([this] { run(); });
    }
    // The join must come before the closes, since the worker uses mPeers and both descriptors
    // until it ends. It sees mStop after at most one 50 ms wait and the batch in hand.
    ~Server() {
        mStop = true;
        mThread.join();
        for (auto& entry : mPeers) ::close(entry.second.peer.fd);
        ::close(mListen);
        ::close(mEpoll);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const { return mPort; }
    long logins() const { return mLogins; }
    // CPU seconds the server's thread has used so far.
    double cpuSeconds() {
        // This clock counts the worker alone, not the caller or the load driver. A failure to get
        // it reads as 0; 2 s and 500,000,000 ns give 2.5.
        clockid_t clock;
        if (pthread_getcpuclockid(mThread.native_handle(), &clock) != 0) return 0;
        timespec spent{};
        clock_gettime(clock, &spent);
        return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
    }

private:
    // The coder carries its dictionary from frame to frame, so each connection needs its own, and
    // frames must be sent in the order they were coded.
    struct Connection {
        LoopbackEcho::detail::Peer peer;
        std::unique_ptr<Engine::Compress> coder{new Engine::Compress};
    };
    // Copied byte for byte into the record, so it must stay trivially copyable: no strings or
    // pointers.
    struct Account {
        Engine::Int32 mLevel = 1;
        Engine::Int64 mMoney = 0;
    };

    // Codes the message into one frame on the connection's output.
    void sendFrame(Connection& connection, const std::string& message) {
        char coded[65536];
        // A result of 0 or less puts nothing on the output. The frame is queued here; the caller
        // flushes.
        const Engine::Int32 length =
            connection.coder->compress(message.data(), static_cast<Engine::Int32>(message.size()),
                                       coded, static_cast<Engine::Int32>(sizeof(coded)) - 2);
        if (length > 0)
            LoopbackEcho::detail::appendFrame(connection.peer.out, coded,
                                              static_cast<size_t>(length));
    }

    void login(Connection& connection, const std::vector<char>& payload) {
        C2SLogin header;
        if (payload.size() < sizeof(header)) return;
        std::memcpy(&header, payload.data(), sizeof(header));
        // The negative test must come first. Cast to size_t, -1 becomes the largest value, the sum
        // wraps to sizeof(header) - 1, and the length test would pass.
        if (header.mIdentifyCodeLength < 0 ||
            sizeof(header) + static_cast<size_t>(header.mIdentifyCodeLength) > payload.size())
            return;
        const std::string code(payload.data() + sizeof(header),
                               static_cast<size_t>(header.mIdentifyCodeLength));
        // Splits at the last colon, so an account may hold colons itself: "a:b:HASH" gives "a:b"
        // and "HASH". With no colon the login is refused before the digest is worked out.
        const size_t colon = code.rfind(':');
        const std::string account = code.substr(0, colon == std::string::npos ? 0 : colon);
        const bool good = colon != std::string::npos &&
                          Engine::StringUtils::calMD5(account + "|" + mKey) ==
                              code.substr(colon + 1);
        S2CLogin answer{S2C_Login, static_cast<Engine::Int8>(good ? 1 : 0),
                        static_cast<Engine::Int8>(good ? 1 : 0), 0, 0};
        std::string message;
        if (good) {
            Account& record = mAccounts[account];
            // Raised before the copy below, so an account's first login carries 1.
            ++record.mMoney;
            char session[33];
            // Two 16-digit halves: the serial and its product modulo 2^64. Serial 1 gives
            // 0000000000000001 followed by 9e3779b97f4a7c15. The 33rd char holds the terminator,
            // which isn't sent.
            const unsigned long long serial = ++mSessions;
            std::snprintf(session, sizeof(session), "%016llx%016llx", serial,
                          serial * 0x9E3779B97F4A7C15ull);
            // Must be set before the answer is copied into the message.
            answer.mSessionIDLength = 32;
            message.assign(reinterpret_cast<const char*>(&answer), sizeof(answer));
            message.append(session, 32);
            std::string body(kRecordBytes, '\0');
            body[0] = static_cast<char>(kRecordId);
            std::memcpy(&body[1], &record, sizeof(record));
            // The name follows the struct and is cut to the room left; with a 16-byte Account that
            // is 1024 - 1 - 16 = 1007 bytes. Zeros fill the rest.
            std::memcpy(&body[1 + sizeof(record)], account.data(),
                        std::min(account.size(), kRecordBytes - 1 - sizeof(record)));
            message += body;
            ++mLogins;
        } else {
            message.assign(reinterpret_cast<const char*>(&answer), sizeof(answer));
        }
        sendFrame(connection, message);
    }

    void run() {
        std::vector<epoll_event> events(1024);
        std::vector<char> payload;
        while (!mStop) {
            // At most 1024 events come back per wait; sockets still ready are reported again by
            // the next one.
            const int n = epoll_wait(mEpoll, events.data(), static_cast<int>(events.size()), 50);
            for (int i = 0; i < n; ++i) {
                const int fd = events[static_cast<size_t>(i)].data.fd;
                if (fd == mListen) {
                    // Accepts until the non-blocking listener has no more. The new sockets must be
                    // non-blocking as well, or readAvailable() would hang once the data ran out.
                    for (int s; (s = accept4(mListen, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                        int one = 1;
                        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                        epoll_event event{};
                        event.events = EPOLLIN;
                        event.data.fd = s;
                        epoll_ctl(mEpoll, EPOLL_CTL_ADD, s, &event);
                        Connection& connection = mPeers[s];
                        connection.peer.fd = s;
                        const S2CPing greeting{S2C_Ping, kProtocolVersion};
                        sendFrame(connection, std::string(reinterpret_cast<const char*>(&greeting),
                                                          sizeof(greeting)));
                        (void)LoopbackEcho::detail::flush(connection.peer);
                    }
                    continue;
                }
                Connection& connection = mPeers[fd];
                bool alive = LoopbackEcho::detail::readAvailable(connection.peer);
                while (LoopbackEcho::detail::takeFrame(connection.peer, payload)) {
                    // Other messages and empty frames are taken off the input and ignored.
                    if (!payload.empty() && static_cast<Engine::UInt8>(payload[0]) == C2S_Login)
                        login(connection, payload);
                }
                // Flush stands first so that answers to frames read just before the peer closed
                // are still tried; the other order would skip it.
                alive = LoopbackEcho::detail::flush(connection.peer) && alive;
                if (!alive) {
                    ::close(fd);
                    // The kernel reuses descriptor numbers, so a leftover entry would give the
                    // next connection an old buffer and a used dictionary.
                    mPeers.erase(fd);
                }
            }
        }
    }

    const std::string mKey;
    std::uint16_t mPort = 0;
    int mListen = -1;
    int mEpoll = -1;
    std::atomic<bool> mStop{false};
    // Atomic because logins() is called from other threads while the worker counts.
    std::atomic<long> mLogins{0};
    // This counter and the two maps below have no lock: the worker alone uses them until the
    // destructor has joined it.
    unsigned long long mSessions = 0;
    std::map<int, Connection> mPeers;
    std::unordered_map<std::string, Account> mAccounts;
    std::thread mThread;
};

}  // namespace LoginReference
