/*
 * Measures how fast framed messages go round between a load driver and an echo server in the same
 * process. Bytes received gather in a Peer's input, whole frames are cut off its front, and frames
 * to send gather in its output until the socket takes them; the reference server and the driver
 * share these helpers. The engine-backed server uses the engine's own calls instead. A caller
 * constructs a server, which starts its thread, passes its port to the driver, and gets the
 * figures when that blocking call returns. The driver sends a connection's next frame when the
 * last reply is in, so the load follows the server's pace.
 */
#pragma once

// Loopback echo reference: a load driver and two echo servers on 127.0.0.1, shared by the
// network benchmarks (bench/NetEcho.cpp and the broker's benchmark compare against it).
//
//   LoopbackEcho::EngineEcho     Engine::Net::Server with compression and an owner thread
//                                that echoes every frame (recvData -> sendDataDirect) of the
//                                connections the server lists as ready.
//   LoopbackEcho::ReferenceEcho  a minimal single-threaded epoll echo server of plain frames.
//   LoopbackEcho::drive(...)     opens N connections and keeps one frame in flight on each
//                                until the round trips are done; frames per second and p99.
//
// Frames are net frames: a 16-bit little-endian length that counts itself, then the payload.
// With compressedReplies the driver decodes each reply with an Engine::Compress per
// connection, exactly as Engine::Net::Client does.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Engine/Compress.h"
#include "Engine/Net/Server.h"

namespace LoopbackEcho {

// A failed connect leaves everything at zero. After a timeout or a broken reply the figures cover
// the round trips that finished, so check ok before using them.
struct Stats {
    double framesPerSecond = 0;
    double p99Micros = 0;
    long frames = 0;
    bool ok = false;
};

namespace detail {

// Binds to port 0, so the kernel picks a free one, and getsockname() reads it back into port.
// Returns -1 with port untouched when bind or listen fails. The socket is non-blocking because the
// accept loops run until accept4() fails.
inline int listenLoopback(std::uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Per-connection byte buffers of the reference server and the driver.
struct Peer {
    // Not closed by Peer itself: whoever opened the descriptor closes it. -1 means none yet.
    int fd = -1;
    // Received bytes not yet taken as frames; the tail may be part of a frame.
    std::vector<char> in;
    // Framed bytes the socket has not taken yet.
    std::vector<char> out;
};

// Reads what the socket has; false when it closed or failed.
inline bool readAvailable(Peer& peer) {
    // Needs a non-blocking socket, since the loop ends when recv() reports that nothing is left.
    // What came in before a close stays in peer.in, so a caller can still handle those frames
    // after false.
    char buffer[65536];
    for (;;) {
        ssize_t n = ::recv(peer.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            peer.in.insert(peer.in.end(), buffer, buffer + n);
            continue;
        }
        if (n == 0) return false;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Sends until the output is empty or the socket is full. True can therefore leave bytes behind,
// which go out with a later call; false means the connection failed.
inline bool flush(Peer& peer) {
    while (!peer.out.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would by default end the process.
        ssize_t n = ::send(peer.fd, peer.out.data(), peer.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            // send() may take a part: of 100 bytes it takes 60, and the other 40 move to the front
            // for the next try.
            peer.out.erase(peer.out.begin(), peer.out.begin() + n);
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// Takes one whole frame's payload off the front of peer.in.
inline bool takeFrame(Peer& peer, std::vector<char>& payload) {
    // Returns false and leaves the input alone while a frame is incomplete, so callers loop until
    // false and go on after the next read.
    if (peer.in.size() < 2) return false;
    // The bytes 05 00 61 62 63 give total 5 and the payload "abc". The unsigned casts matter: a
    // length byte above 127 would otherwise be extended as a negative number.
    const size_t total = static_cast<unsigned char>(peer.in[0]) |
                         (static_cast<size_t>(static_cast<unsigned char>(peer.in[1])) << 8);
    if (total < 2 || peer.in.size() < total) return false;
    payload.assign(peer.in.begin() + 2, peer.in.begin() + static_cast<long>(total));
    peer.in.erase(peer.in.begin(), peer.in.begin() + static_cast<long>(total));
    return true;
}

// The length counts its own two bytes and must fit in 16 bits, so the payload may have at most
// 65,533. A payload of 300 gives 302, or 0x012E, written as 2E 01.
inline void appendFrame(std::vector<char>& out, const char* data, size_t length) {
    const size_t total = length + 2;
    out.push_back(static_cast<char>(total & 0xFF));
    out.push_back(static_cast<char>(total >> 8));
    out.insert(out.end(), data, data + length);
}

}  // namespace detail

// The minimal epoll echo server: one thread, level-triggered, plain frames echoed as they are.
class ReferenceEcho {
public:
    // The thread starts after the listener is registered, because run() reads both descriptors
    // without a lock.
    ReferenceEcho() {
        mListen = detail::listenLoopback(mPort);
        mEpoll = epoll_create1(EPOLL_CLOEXEC);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = mListen;
        epoll_ctl(mEpoll, EPOLL_CTL_ADD, mListen, &event);
        mThread = std::thread([this] { run(); });
    }
    // Joins before closing, so the worker never polls a closed descriptor. The wait is at most
    // about 50 ms plus the batch in hand.
    ~ReferenceEcho() {
        mStop = true;
        mThread.join();
        for (auto& entry : mPeers) ::close(entry.second.fd);
        ::close(mListen);
        ::close(mEpoll);
    }
    std::uint16_t port() const { return mPort; }

private:
    void run() {
        std::vector<epoll_event> events(1024);
        std::vector<char> payload;
        while (!mStop) {
            int n = epoll_wait(mEpoll, events.data(), static_cast<int>(events.size()), 50);
            for (int i = 0; i < n; ++i) {
                const int fd = events[static_cast<size_t>(i)].data.fd;
                if (fd == mListen) {
                    for (int s; (s = accept4(mListen, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                        int one = 1;
                        // Without this, Nagle's algorithm could hold a small echo back until
                        // earlier data is acknowledged, which would spoil the round-trip times.
                        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                        epoll_event event{};
                        event.events = EPOLLIN;
                        event.data.fd = s;
                        epoll_ctl(mEpoll, EPOLL_CTL_ADD, s, &event);
                        // Creates the entry with empty buffers; later events find it by the same
                        // descriptor.
                        mPeers[s].fd = s;
                    }
                    continue;
                }
                detail::Peer& peer = mPeers[fd];
                bool alive = detail::readAvailable(peer);
                while (detail::takeFrame(peer, payload))
                    detail::appendFrame(peer.out, payload.data(), payload.size());
                // Tries to send the last echoes even when the read side has just closed, then lets
                // either result end the connection.
                alive = detail::flush(peer) && alive;
                if (!alive) {
                    ::close(fd);
                    // Must go with the close, as a new connection can get the same descriptor
                    // number and would inherit the old bytes.
                    mPeers.erase(fd);
                }
            }
        }
    }

    std::uint16_t mPort = 0;
    int mListen = -1;
    int mEpoll = -1;
    std::atomic<bool> mStop{false};
    std::map<int, detail::Peer> mPeers;
    std::thread mThread;
};

// Engine::Net::Server with compression; an owner thread echoes every frame it receives,
// reading only the connections the server lists as ready.
class EngineEcho {
public:
    // The ready list is switched on before the service starts, since run() finds its work through
    // that list alone. The thread runs even when the start failed, so callers check started()
    // before driving load.
    explicit EngineEcho(int maxClients)
        : mServer(maxClients + 16, 65536, 65536, 65536, false, true) {
        mServer.trackReadyClients();
        mStarted = mServer.startService(0);
        mThread = std::thread([this] { run(); });
    }
    // The join comes before the members are destroyed, so the thread is done with mServer by then.
    ~EngineEcho() {
        mStop = true;
        mThread.join();
    }
    bool started() const { return mStarted; }
    std::uint16_t port() const { return mServer.getListenPort(); }

private:
    void run() {
        std::vector<Engine::Int32> ready;
        while (!mStop) {
            mServer.takeReadyClients(ready);
            for (const Engine::Int32 id : ready) {
                Engine::Int32 length = 0;
                // Drains one connection before the next. A failed send leaves that connection and
                // goes on with the rest of the list.
                while (char* data = mServer.recvData(id, length)) {
                    if (mServer.sendDataDirect(id, data, length) != 0) break;
                }
            }
            // Sleeps when a pass found nothing, so an idle server doesn't spin. A frame that
            // arrives during the sleep waits up to about 200 microseconds longer, which shows in
            // the round-trip times.
            if (ready.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    Engine::Net::Server mServer;
    bool mStarted = false;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// Opens `connections` connections to 127.0.0.1:port and runs `roundTrips` round trips in all,
// one frame of payloadSize bytes in flight per connection. Bounded by timeoutMs.
inline Stats drive(std::uint16_t port, int connections, long roundTrips, int payloadSize,
                   bool compressedReplies, int timeoutMs = 60000) {
    // Peers, decoders and send times share the connection's index. One send time each is enough
    // because a connection has one frame in flight. connections must be at least 1, as
    // epoll_wait() rejects a batch size of 0.
    Stats stats;
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    std::vector<detail::Peer> peers(static_cast<size_t>(connections));
    std::vector<std::unique_ptr<Engine::Compress>> decoders(static_cast<size_t>(connections));
    std::vector<std::chrono::steady_clock::time_point> sentAt(static_cast<size_t>(connections));
    std::vector<double> rtts;
    // Reserved up front so that the vector doesn't reallocate while the clock runs.
    rtts.reserve(static_cast<size_t>(roundTrips));

    std::vector<char> payload(static_cast<size_t>(payloadSize));
    // Mostly zeros, with the low byte of the index at each multiple of 7: byte 7 holds 7, bytes 8
    // to 13 hold 0, byte 259 holds 3.
    for (int i = 0; i < payloadSize; ++i)
        payload[static_cast<size_t>(i)] = static_cast<char>(i % 7 == 0 ? i : 0);

    // Also used when connecting fails half way, hence the test for peers that never got a socket.
    auto closeAll = [&] {
        for (auto& peer : peers)
            if (peer.fd >= 0) ::close(peer.fd);
        ::close(epoll);
    };

    for (int i = 0; i < connections; ++i) {
        detail::Peer& peer = peers[static_cast<size_t>(i)];
        peer.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(peer.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            closeAll();
            return stats;
        }
        int one = 1;
        setsockopt(peer.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Switched after connect(), which can then simply block until the connection stands. From
        // here on readAvailable() needs the socket non-blocking.
        fcntl(peer.fd, F_SETFL, fcntl(peer.fd, F_GETFL) | O_NONBLOCK);
        epoll_event event{};
        event.events = EPOLLIN;
        // Carries the index, not the descriptor, so an event leads straight to all three arrays.
        event.data.u32 = static_cast<std::uint32_t>(i);
        epoll_ctl(epoll, EPOLL_CTL_ADD, peer.fd, &event);
        if (compressedReplies)
            decoders[static_cast<size_t>(i)] = std::make_unique<Engine::Compress>();
    }
    // Let the server take every connection over before the clock starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    long sent = 0;
    auto sendOne = [&](int i) {
        detail::Peer& peer = peers[static_cast<size_t>(i)];
        detail::appendFrame(peer.out, payload.data(), payload.size());
        // Stamped before the flush, so the round trip includes the time spent in send().
        sentAt[static_cast<size_t>(i)] = std::chrono::steady_clock::now();
        ++sent;
        return detail::flush(peer);
    };

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    // Opens with one frame per connection, or fewer when fewer round trips are wanted: 40 trips on
    // 100 connections use the first 40.
    for (int i = 0; i < connections && sent < roundTrips; ++i) sendOne(i);

    std::vector<epoll_event> events(static_cast<size_t>(connections));
    std::vector<char> frame;
    std::vector<char> decoded(262143);
    bool failed = false;
    // The wait below is capped at 100 ms so that the deadline is looked at even when no reply
    // comes.
    while (stats.frames < roundTrips && !failed && std::chrono::steady_clock::now() < deadline) {
        int n = epoll_wait(epoll, events.data(), connections, 100);
        for (int e = 0; e < n && !failed; ++e) {
            const int i = static_cast<int>(events[static_cast<size_t>(e)].data.u32);
            detail::Peer& peer = peers[static_cast<size_t>(i)];
            // No server should close during the run, so a close ends it as failed, whatever frames
            // came with it.
            if (!detail::readAvailable(peer)) {
                failed = true;
                break;
            }
            while (detail::takeFrame(peer, frame)) {
                size_t length = frame.size();
                if (compressedReplies) {
                    // Each reply must pass through its own connection's decoder in order of
                    // arrival, because the dictionary builds on the earlier frames.
                    const int out = decoders[static_cast<size_t>(i)]->decompress(
                        frame.data(), static_cast<int>(frame.size()), decoded.data(),
                        static_cast<int>(decoded.size()));
                    if (out < 0) {
                        failed = true;
                        break;
                    }
                    length = static_cast<size_t>(out);
                }
                // The reply, decoded if need be, must be as long as the payload that was sent.
                if (length != payload.size()) {
                    failed = true;
                    break;
                }
                // Must be taken before sendOne(), which overwrites this connection's send time.
                // Decoding is already done, so its cost is part of the round trip.
                rtts.push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                              sentAt[static_cast<size_t>(i)])
                        .count());
                ++stats.frames;
                // Each reply releases the next frame until enough are sent. With 100 trips on 10
                // connections, 10 frames open the run, the first 90 replies send one more each,
                // and the last 10 send none.
                if (sent < roundTrips && !sendOne(i)) failed = true;
            }
        }
    }
    // Read before the sockets are closed, so tearing them down doesn't count.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    closeAll();
    // A timeout doesn't set failed; it shows as too few frames.
    stats.ok = !failed && stats.frames == roundTrips;
    stats.framesPerSecond = seconds > 0 ? static_cast<double>(stats.frames) / seconds : 0;
    if (!rtts.empty()) {
        std::sort(rtts.begin(), rtts.end());
        // Integer division picks the index: 1000 samples give 990, the 991st smallest, and a
        // single sample gives 0.
        stats.p99Micros = rtts[std::min(rtts.size() - 1, rtts.size() * 99 / 100)];
    }
    return stats;
}

}  // namespace LoopbackEcho
