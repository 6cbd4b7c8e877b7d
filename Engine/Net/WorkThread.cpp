#include "Engine/Net/WorkThread.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Engine/Net/Network.h"
#include "Engine/ScopedLock.h"
#include "Engine/ThreadPriority.h"

namespace Engine {
namespace Net {

namespace {

constexpr int kWaitMs = 500;
constexpr UInt64 kRoundPauseMs = 1;
// Captures hold login codes: the folder and its files are for the owner only.
constexpr const char* kCaptureDir = "NetLogs";
constexpr mode_t kCaptureDirMode = 0700;
constexpr mode_t kCaptureFileMode = 0600;

}  // namespace

WorkThread::WorkThread(Network* network, bool logData)
    : mNetwork(network), mLogData(logData), mConsole("Network") {
    mEvents.resize(static_cast<size_t>(network->maxClient()) + 1);
}

WorkThread::~WorkThread() { stop(); }

void WorkThread::run() {
    // A round's pause is 1 ms, not 1 ms and the system's timer slack.
    (void)askExactSleeps(true);
    while (!isStop()) {
        const int count = epoll_wait(mNetwork->epollHandle(), mEvents.data(),
                                     static_cast<int>(mEvents.size()), kWaitMs);
        if (isStop()) break;
        if (count > 0) {
            ScopedLock lock(mNetwork->workMutex());
            for (int i = 0; i < count; ++i) handleEvent(mEvents[static_cast<size_t>(i)]);
        }
        mTimer.sleep(kRoundPauseMs);
    }
}

void WorkThread::handleEvent(const epoll_event& event) {
    if (event.data.u64 == Network::kWakeKey) return;
    const Int32 index = static_cast<Int32>(event.data.u64 & 0xFFFFFFFFu);
    const UInt32 generation = static_cast<UInt32>(event.data.u64 >> 32);
    if (!mNetwork->isValidSlot(index)) return;
    Connection& conn = mNetwork->connection(index);
    // An event of a socket that has been closed since the wait began.
    if (conn.mGeneration.load() != generation || conn.mSocket < 0) return;
    if (conn.status() == CS_Close) return;
    if (event.events & (EPOLLERR | EPOLLHUP)) {
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(conn.mSocket, SOL_SOCKET, SO_ERROR, &error, &length);
        mConsole.error("EPoll error (%d), close connection", error);
        conn.markClose();
        return;
    }
    if ((event.events & EPOLLIN) && recvData(conn)) mNetwork->noteArrival(conn);
    if ((event.events & EPOLLOUT) && conn.status() != CS_Close) {
        if (!mNetwork->stopSendPacket(index)) {
            mConsole.error("EPoll status modify failed, close connection");
            conn.markClose();
            return;
        }
        // Cleared after the writable interest is gone and before the ring is read: a frame
        // packed before this saw the flag set and is sent now; one packed after asks again.
        conn.mSendAsked = false;
        sendData(index, conn);
    }
}

bool WorkThread::recvData(Connection& conn) {
    NetPacket& ring = *conn.mRecvBuffer;
    bool received = false;
    for (;;) {
        Int32 room = 0;
        if (ring.usedSize() >= ring.size() - 1) {
            // Full. A frame that can never fit ends the connection; otherwise the socket waits
            // (the peer's own buffers fill and slow it down) until the reader makes room.
            if (!oldestFrameFits(ring)) {
                ring.getBuffer(room);
                mConsole.error("RecvBuffer is full, close connection");
                conn.markClose();
                return received;
            }
            conn.mRecvPaused = true;
            // The reader may have taken a frame between the test and the flag.
            if (ring.usedSize() >= ring.size() - 1) return received;
            conn.mRecvPaused = false;
        }
        char* buffer = ring.getBuffer(room);
        if (buffer == nullptr) return received;
        const ssize_t got = ::recv(conn.mSocket, buffer, static_cast<size_t>(room), 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return received;
            mConsole.error("Recv data error(%d), close connection", errno);
            conn.markClose();
            return received;
        }
        if (got == 0) {
            mConsole.error("Connection is closed by remote, close it");
            conn.markClose();
            return received;
        }
        if (mLogData) capture(conn, true, buffer, static_cast<Int32>(got));
        mNetwork->addBuffer(conn, static_cast<Int32>(got));
        received = true;
    }
}

bool WorkThread::oldestFrameFits(NetPacket& ring) {
    // The reader holds the lock while it takes a frame, so the head stays put while read.
    ScopedLock lock(ring.mutex());
    return ring.peekLength() <= ring.size() - 1;
}

void WorkThread::sendData(Int32 index, Connection& conn) {
    if (!conn.moveStatus(CS_Idle, CS_Sending)) {
        // Another thread is sending, or has just finished: it may have looked at the ring
        // before these bytes came, so the writable edge picks up what it leaves.
        if (conn.status() != CS_Close) mNetwork->startSendPacket(index);
        return;
    }
    NetPacket& ring = *conn.mSendBuffer;
    bool blocked = false;
    {
        // The endpoint packs frames into this ring and may grow it; holding its lock keeps
        // the bytes in place while they are sent.
        ScopedLock lock(ring.mutex());
        for (;;) {
            Int32 size = 0;
            char* data = ring.getData(size);
            if (data == nullptr) break;
            mNetwork->countSent(size);
            const ssize_t sent =
                ::send(conn.mSocket, data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent >= 0) {
                if (mLogData) capture(conn, false, data, size);
                ring.removeData(static_cast<Int32>(sent));
                // A short send: the socket's buffer is full.
                if (sent < size) {
                    blocked = true;
                    break;
                }
            } else if (errno == EINTR) {
                continue;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                blocked = true;
                break;
            } else {
                mConsole.error("Send data error(%d), close connection", errno);
                conn.markClose();
                return;
            }
        }
    }
    conn.moveStatus(CS_Sending, CS_Idle);
    if (blocked) mNetwork->startSendPacket(index);
}

void WorkThread::capture(const Connection& conn, bool incoming, const char* data, Int32 length) {
    if (mkdir(kCaptureDir, kCaptureDirMode) != 0 && errno != EEXIST) return;
    char peer[INET_ADDRSTRLEN] = {0};
    in_addr address{};
    address.s_addr = conn.ip;
    inet_ntop(AF_INET, &address, peer, sizeof peer);
    const std::time_t added = static_cast<std::time_t>(conn.mConnectedTime);
    std::tm local{};
    localtime_r(&added, &local);
    char path[256];
    std::snprintf(path, sizeof path,
                  incoming ? "%s/%s-in-%04d%02d%02d-%02d%02d%02d.data"
                           : "%s/%s-out-%04d%02d%02d-%02d%02d%02d.data",
                  kCaptureDir, peer, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    const int file = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kCaptureFileMode);
    if (file < 0) return;
    // Record: Int64 seconds, Int32 length, the bytes; little-endian.
    unsigned char header[12];
    const Int64 now = static_cast<Int64>(std::time(nullptr));
    for (int i = 0; i < 8; ++i) header[i] = static_cast<unsigned char>((now >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        header[8 + i] = static_cast<unsigned char>((static_cast<UInt32>(length) >> (8 * i)) & 0xFF);
    ssize_t written = ::write(file, header, sizeof header);
    if (written == static_cast<ssize_t>(sizeof header))
        written = ::write(file, data, static_cast<size_t>(length));
    (void)written;
    ::close(file);
}

}  // namespace Net
}  // namespace Engine
