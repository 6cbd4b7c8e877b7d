#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

// Plain sockets for peers that the project's own client cannot play: a peer that connects
// from a chosen loopback address (127.0.0.2 is outside most allow-lists), one that never
// reads, and connects fired all at once. Every wait is bounded.
namespace LoopbackPeer {

// A socket connecting to 127.0.0.1:port from source, with its receive buffer set before the
// handshake when receiveBuffer > 0. With wait false the connect is only started (the socket
// is non-blocking). maxSegment > 0 announces that segment size in the handshake: the other
// end then sizes its send buffer by it (on loopback a full-size segment lets the kernel hold
// megabytes for a peer that never reads). -1 on failure.
inline int connectFrom(const char* source, int port, int receiveBuffer = 0, bool wait = true,
                       int maxSegment = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (maxSegment > 0 &&
        setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &maxSegment, sizeof maxSegment) != 0) {
        ::close(fd);
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, source, &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    if (!wait) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0 &&
        !(errno == EINPROGRESS && !wait)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the peer has closed fd (or reset it) within timeoutMs; what arrives is discarded.
inline bool waitClosed(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    char scratch[4096];
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        if (::poll(&p, 1, 10) > 0) {
            const ssize_t n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
        }
    }
    return false;
}

// True once the peer has closed or reset fd within timeoutMs, without reading anything: a
// peer that must stay silent keeps its unread bytes.
inline bool waitGone(int fd, int timeoutMs) {
    pollfd p{fd, POLLRDHUP, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Appends a plain net frame (16-bit little-endian length, the field included, then the
// payload) to bytes.
inline void appendFrame(std::string& bytes, const std::string& payload) {
    const size_t total = payload.size() + 2;
    bytes += static_cast<char>(total & 0xFF);
    bytes += static_cast<char>((total >> 8) & 0xFF);
    bytes += payload;
}

// Sends bytes without blocking at the start: false when the socket takes none of them or has
// failed. Once the first byte is taken the rest follow (bounded waits), so frames stay whole.
inline bool trySend(int fd, const std::string& bytes) {
    size_t sent = 0;
    for (int spins = 0; sent < bytes.size() && spins < 1000; ++spins) {
        const ssize_t n =
            ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && sent > 0) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else {
            return false;
        }
    }
    return sent == bytes.size();
}

inline bool trySendFrame(int fd, const std::string& payload) {
    std::string bytes;
    appendFrame(bytes, payload);
    return trySend(fd, bytes);
}

// Reads one net frame's payload within timeoutMs; false on time-out, close or a length field
// below its own width.
inline bool readFrame(int fd, std::string& payload, int timeoutMs) {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto want = [&](size_t n) {
        char buffer[4096];
        while (bytes.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            const size_t room = n - bytes.size() < sizeof buffer ? n - bytes.size() : sizeof buffer;
            const ssize_t got = ::recv(fd, buffer, room, 0);
            if (got <= 0) return false;
            bytes.append(buffer, static_cast<size_t>(got));
        }
        return true;
    };
    if (!want(2)) return false;
    const size_t total = static_cast<unsigned char>(bytes[0]) |
                         (static_cast<size_t>(static_cast<unsigned char>(bytes[1])) << 8);
    if (total < 2 || !want(total)) return false;
    payload = bytes.substr(2);
    return true;
}

// Segments the kernel sent again on fd, handshake included.
inline unsigned retransmissions(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return ~0u;
    return info.tcpi_total_retrans;
}

}  // namespace LoopbackPeer
