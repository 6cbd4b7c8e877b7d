/*
 * Frames outgoing messages and cuts incoming bytes back into messages over one non-blocking TCP
 * socket. Two buffers carry state between calls: output the socket did not take waits in mOut, and
 * a frame that has arrived only in part waits in mIn. Receiving also flushes, so a caller that
 * only reads still gets its queued output sent. A failed write or a broken frame ends in close(),
 * which drops both buffers.
 */
#include "BotLink.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "Engine/Compress.h"

namespace {

constexpr size_t kLengthWidth = 2;
// A server frame decodes to at most this many bytes (the server packs messages below 64 KiB;
// the coder's worst case stays well inside).
constexpr int kDecodedSize = 262143;
constexpr size_t kReadChunk = 65536;

}  // namespace

BotLink::BotLink() : mDecoded(new char[kDecodedSize]) {}

BotLink::~BotLink() { close(); }

void BotLink::close() {
    // Safe to repeat, since the descriptor is reset below; the destructor relies on this after an
    // explicit close.
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    mIn.clear();
    mOut.clear();
}

bool BotLink::connect(const std::string& address, int port, int timeoutMs) {
    if (mFd >= 0) return false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) != 0) {
        // A non-blocking connect normally reports EINPROGRESS. The socket turns writable on
        // failure too, so SO_ERROR is read afterwards for the real outcome.
        if (errno != EINPROGRESS) {
            ::close(fd);
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof(error);
        if (::poll(&p, 1, timeoutMs) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            ::close(fd);
            return false;
        }
    }
    // Set only on success, so a failed attempt leaves the link closed and connect() can be tried
    // again.
    mFd = fd;
    // A new connection meets a new coder on the server side.
    mDecoder = std::make_unique<Engine::Compress>();
    mIn.clear();
    mOut.clear();
    return true;
}

bool BotLink::send(const char* data, int length) {
    if (mFd < 0 || data == nullptr || length <= 0 || length > kMaxMessage) return false;
    const size_t total = static_cast<size_t>(length) + kLengthWidth;
    // Low byte first: a 300-byte message has a total of 302, 0x012E, and goes out as 2E 01.
    mOut.push_back(static_cast<char>(total & 0xff));
    mOut.push_back(static_cast<char>((total >> 8) & 0xff));
    mOut.insert(mOut.end(), data, data + length);
    // True means queued, not necessarily sent; pendingOutput() tells what is left.
    return flush();
}

bool BotLink::flush() {
    size_t written = 0;
    while (written < mOut.size()) {
        const ssize_t n =
            ::send(mFd, mOut.data() + written, mOut.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // the rest goes later
        close();
        return false;
    }
    // Dropping only the written bytes lets a half-sent frame continue at the right byte next time.
    mOut.erase(mOut.begin(), mOut.begin() + static_cast<long>(written));
    return true;
}

bool BotLink::receive(std::vector<std::string>& out) {
    if (mFd < 0) return false;
    if (!mOut.empty() && !flush()) return false;
    bool peerClosed = false;
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t n = ::recv(mFd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n > 0) {
            mIn.insert(mIn.end(), chunk, chunk + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        peerClosed = true;  // orderly close or a reset: the frames already here still count
        break;
    }
    size_t at = 0;
    while (mIn.size() - at >= kLengthWidth) {
        // The unsigned casts stop a byte of 0x80 or more from being sign-extended into the length.
        const size_t total = static_cast<unsigned char>(mIn[at]) |
                             (static_cast<size_t>(static_cast<unsigned char>(mIn[at + 1])) << 8);
        if (total <= kLengthWidth) {  // no payload: the stream can no longer be followed
            close();
            return false;
        }
        // The partial frame stays in mIn. It must not reach the decoder early, because each
        // decoded frame changes the dictionary used for the next.
        if (mIn.size() - at < total) break;
        const int decoded = mDecoder->decompress(mIn.data() + at + kLengthWidth,
                                                 static_cast<int>(total - kLengthWidth),
                                                 mDecoded.get(), kDecodedSize);
        // Messages decoded before the broken frame stay in out although the call returns false.
        if (decoded < 0) {
            close();
            return false;
        }
        out.emplace_back(mDecoded.get(), static_cast<size_t>(decoded));
        at += total;
    }
    mIn.erase(mIn.begin(), mIn.begin() + static_cast<long>(at));
    if (peerClosed) {
        close();
        return false;
    }
    return true;
}

bool BotLink::waitReadable(int timeoutMs) const {
    if (mFd < 0) return false;
    pollfd p{mFd, POLLIN, 0};
    // A negative timeout would make poll wait without limit, so it counts as zero.
    return ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs) == 1;
}
