#include "Engine/Net/Network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "Engine/Net/ListenThread.h"
#include "Engine/Net/WorkThread.h"
#include "Engine/ScopedLock.h"

namespace Engine {
namespace Net {

namespace {

// Slots that get their rings at construction; later slots get them on first use.
constexpr Int32 kPreparedSlots = 2500;
// Extra room in the epoll size hint for the listening sockets and the wake handle.
constexpr Int32 kEpollHintExtra = 16;
// The system's maximum: a burst of connects (a server restarting with its clients waiting)
// must not lose handshakes, each of which would cost its client a retry.
constexpr int kListenBacklog = SOMAXCONN;
// Refused addresses remembered so that each is logged once; past this many the memory starts
// over (a refused peer may then be logged again).
constexpr size_t kMaxRememberedRefusals = 4096;
// Outgoing connect: tries, pause between tries, and the bound of the whole attempt.
constexpr Int32 kConnectTries = 16;
constexpr UInt64 kConnectRetryMs = 10;
constexpr Int64 kConnectBudgetMs = 1000;

bool setNonBlocking(int socket) {
    const int flags = fcntl(socket, F_GETFL, 0);
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

Network::Network(Int32 maxClient, Int32 packSize, Int32 sendSize, Int32 recvSize, bool logData)
    : mMaxClient(maxClient < 1 ? 1 : maxClient),
      mPackSize(packSize),
      mSendSize(sendSize),
      mRecvSize(recvSize),
      mConsole("Network"),
      mConnections(new Connection[static_cast<size_t>(mMaxClient)]) {
    mSlots = std::make_unique<MultiList<int>>(mMaxClient, 1);
    mNewConnections = std::make_unique<Queue<int>>(mMaxClient);
    mWorkThread = std::make_unique<WorkThread>(this, logData);
    mEpollHandle = epoll_create(mMaxClient + kEpollHintExtra);
    if (mEpollHandle < 0) mConsole.error("Create epoll failed(%d).", errno);
    mWakeHandle = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mEpollHandle >= 0 && mWakeHandle >= 0) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = kWakeKey;
        epoll_ctl(mEpollHandle, EPOLL_CTL_ADD, mWakeHandle, &event);
    }
    const Int32 prepared = std::min(mMaxClient, kPreparedSlots);
    for (Int32 i = 0; i < mMaxClient; ++i) {
        mConnections[i].mNetwork = this;
        mConnections[i].mIndex = i;
        if (i < prepared) mConnections[i].prepareRings(mPackSize, mSendSize, mRecvSize);
    }
}

Network::~Network() {
    shutdown();
    // Connections the endpoint did not close are closed here, so that no socket leaks.
    for (Int32 i = 0; i < mMaxClient; ++i) {
        if (mConnections[i].mSocket >= 0) {
            ::close(mConnections[i].mSocket);
            mConnections[i].mSocket = -1;
        }
    }
    if (mWakeHandle >= 0) ::close(mWakeHandle);
    if (mEpollHandle >= 0) ::close(mEpollHandle);
}

UInt64 Network::eventKey(Int32 index, UInt32 generation) {
    return (static_cast<UInt64>(generation) << 32) | static_cast<UInt32>(index);
}

bool Network::startWorkThread() {
    if (mWorkThread->isRunning()) return true;
    if (!mWorkThread->start()) {
        mConsole.error("Start work thread failed.");
        return false;
    }
    return true;
}

bool Network::setBindAddress(const std::string& address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
        mConsole.error("Bind address %s is no IPv4 address.", address.c_str());
        return false;
    }
    mBindAddress = parsed.s_addr;
    return true;
}

bool Network::startService(UInt16 port) {
    if (mListenCount >= kMaxListen) {
        mConsole.error("Too many listening ports(%d).", mListenCount);
        return false;
    }
    // Non-blocking: the accept thread drains the queue after each poll and must not block
    // once it is empty.
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        mConsole.error("Create listen socket failed(%d).", errno);
        return false;
    }
    int reuse = 1;
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
        mConsole.error("Set listen socket option failed(%d).", errno);
        ::close(s);
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = mBindAddress;
    address.sin_port = htons(port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        mConsole.error("Bind port %u failed(%d).", static_cast<unsigned>(port), errno);
        ::close(s);
        return false;
    }
    if (::listen(s, kListenBacklog) != 0) {
        mConsole.error("Listen on port %u failed(%d).", static_cast<unsigned>(port), errno);
        ::close(s);
        return false;
    }
    Connection& entry = mListenConnections[mListenCount];
    entry.mSocket = s;
    // Port 0 asks for an ephemeral port: accepted connections report the real one.
    sockaddr_in bound{};
    socklen_t boundLength = sizeof bound;
    entry.port = getsockname(s, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0
                     ? ntohs(bound.sin_port)
                     : port;
    entry.mNetwork = this;
    entry.setStatus(CS_Idle);
    auto thread = std::make_unique<ListenThread>(this, &entry);
    if (!thread->start()) {
        mConsole.error("Start listen thread failed.");
        ::close(s);
        entry.mSocket = -1;
        return false;
    }
    mListenThreads[mListenCount] = std::move(thread);
    ++mListenCount;
    return startWorkThread();
}

// One try on a fresh non-blocking socket, waiting at most timeoutMs for the handshake.
// The connected socket, or -1 with the error.
int Network::connectOnce(const char* address, UInt16 port, Int32 timeoutMs, int& error) {
    error = 0;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (inet_pton(AF_INET, address, &peer.sin_addr) != 1) {
        error = EINVAL;
        return -1;
    }
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        error = errno;
        return -1;
    }
    if (::connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) return s;
    if (errno != EINPROGRESS) {
        error = errno;
        ::close(s);
        return -1;
    }
    pollfd wait{};
    wait.fd = s;
    wait.events = POLLOUT;
    int ready = 0;
    do {
        ready = ::poll(&wait, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        error = ready == 0 ? ETIMEDOUT : errno;
        ::close(s);
        return -1;
    }
    socklen_t length = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

Int32 Network::connectTo(const char* address, UInt16 port) {
    if (address == nullptr) return -1;
    const UInt64 t0 = mTimer.now();
    int s = -1;
    int error = 0;
    for (Int32 tries = 0; tries < kConnectTries; ++tries) {
        const Int64 left = kConnectBudgetMs - static_cast<Int64>(mTimer.now() - t0);
        if (left <= 0) break;
        s = connectOnce(address, port, static_cast<Int32>(left), error);
        if (s >= 0) break;
        // Only a refusal (the peer is starting up) is worth another try.
        if (error != ECONNREFUSED) break;
        mTimer.sleep(kConnectRetryMs);
    }
    if (s < 0) {
        mConsole.error("Connect to %s:%u failed(%d).", address, static_cast<unsigned>(port), error);
        return -1;
    }
    const Int32 index = addConnection(s, port);
    if (index < 0) return -1;
    if (!watchConnection(index) || !startWorkThread()) {
        connection(index).markClose();
        return index;
    }
    return index;
}

Int32 Network::addConnection(int socket, UInt16 port, UInt32 peerIp, UInt16 peerPort) {
    ScopedLock lock(mMutexNewConnections);
    releaseClosedSlotsLocked();
    if (mConnectedClient >= mMaxClient) {
        ::close(socket);
        return -1;
    }
    const Int32 index = mSlots->create(0, false);
    if (index < 0) {
        ::close(socket);
        return -1;
    }
    Connection& conn = mConnections[index];
    conn.prepareRings(mPackSize, mSendSize, mRecvSize);
    conn.touchPackRing();
    conn.mSocket = socket;
    conn.mNetwork = this;
    conn.mConnectedTime = static_cast<Int64>(std::time(nullptr));
    setNonBlocking(socket);
    int noDelay = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (peerIp == 0) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
            peerIp = peer.sin_addr.s_addr;
            peerPort = ntohs(peer.sin_port);
        }
    }
    conn.ip = peerIp;
    conn.port = port;
    conn.peerPort = peerPort;
    conn.mGeneration.fetch_add(1);
    conn.mRecvPaused = false;
    conn.mSendAsked = false;
    conn.mReady = false;
    conn.mAnswered = false;
    conn.mOwnerID = -1;
    conn.mOwnerSlot = -1;
    conn.setStatus(CS_Idle);
    mNewConnections->append(index);
    ++mConnectedClient;
    return index;
}

bool Network::setAllowedPeers(const std::vector<std::string>& addresses) {
    std::set<UInt32> allowed;
    bool ok = true;
    for (const std::string& text : addresses) {
        in_addr address{};
        if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
            mConsole.error("Allowed peer '%s' is no IPv4 address; skipped.", text.c_str());
            ok = false;
            continue;
        }
        allowed.insert(address.s_addr);
    }
    ScopedLock lock(mMutexPeers);
    mCheckPeers = true;
    mAllowedPeers.swap(allowed);
    mRefusedPeers.clear();
    return ok;
}

bool Network::isAllowedPeer(UInt32 ip) {
    ScopedLock lock(mMutexPeers);
    return !mCheckPeers || mAllowedPeers.count(ip) != 0;
}

bool Network::firstRefusal(UInt32 ip) {
    ScopedLock lock(mMutexPeers);
    if (mRefusedPeers.size() >= kMaxRememberedRefusals) mRefusedPeers.clear();
    return mRefusedPeers.insert(ip).second;
}

void Network::closeConnection(Int32 index, bool holdSlot) {
    if (!isValidSlot(index)) return;
    // The work thread holds mMutexWork while it touches a connection, so the socket and the
    // rings are not pulled from under it.
    ScopedLock work(mMutexWork);
    ScopedLock lock(mMutexNewConnections);
    Connection& conn = mConnections[index];
    if (conn.mSocket < 0) return;
    ::close(conn.mSocket);
    conn.mSocket = -1;
    conn.clear();
    conn.mGeneration.fetch_add(1);
    // A listed slot whose flag is down is passed over when its list is taken.
    conn.mReady = false;
    conn.mAnswered = false;
    conn.mOwnerID = -1;
    conn.mOwnerSlot = -1;
    if (holdSlot) {
        mClosedSlots.push_back({index, std::chrono::steady_clock::now()});
        return;
    }
    mSlots->remove(index);
    --mConnectedClient;
}

void Network::releaseClosedSlots() {
    ScopedLock lock(mMutexNewConnections);
    releaseClosedSlotsLocked();
}

void Network::releaseClosedSlotsLocked() {
    if (mClosedSlots.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    while (!mClosedSlots.empty() && now - mClosedSlots.front().closedAt >= kSlotReuseDelay) {
        mSlots->remove(mClosedSlots.front().index);
        --mConnectedClient;
        mClosedSlots.pop_front();
    }
}

bool Network::setInterest(Int32 index, bool writable, int operation) {
    if (!isValidSlot(index)) return false;
    Connection& conn = mConnections[index];
    if (conn.mSocket < 0) return false;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLET;
    if (writable) event.events |= EPOLLOUT;
    event.data.u64 = eventKey(index, conn.mGeneration.load());
    return epoll_ctl(mEpollHandle, operation, conn.mSocket, &event) == 0;
}

bool Network::watchConnection(Int32 index) { return setInterest(index, false, EPOLL_CTL_ADD); }

bool Network::startSendPacket(Int32 index) {
    if (setInterest(index, true, EPOLL_CTL_MOD)) return true;
    if (isValidSlot(index)) connection(index).markClose();
    return false;
}

bool Network::stopSendPacket(Int32 index) { return setInterest(index, false, EPOLL_CTL_MOD); }

void Network::resumeReceive(Int32 index) {
    if (!isValidSlot(index)) return;
    Connection& conn = mConnections[index];
    if (!conn.mRecvPaused.exchange(false)) return;
    // Changing the interest reports the socket's readiness again, so the bytes that wait in
    // it are read. Writable interest is asked too, as the work thread may want it; an event
    // with nothing to send does nothing.
    startSendPacket(index);
}

void Network::addBuffer(Connection& connection, Int32 length) {
    receive_perf += static_cast<UInt64>(length);
    connection.mRecvBuffer->addBuffer(length);
}

void Network::sendNow(Int32 index) {
    if (!isValidSlot(index)) return;
    mWorkThread->sendData(index, mConnections[index]);
}

void Network::flushBeforeClose(Int32 index) {
    if (!isValidSlot(index)) return;
    Connection& conn = mConnections[index];
    NetPacket& ring = *conn.mSendBuffer;
    ScopedLock lock(ring.mutex());
    for (;;) {
        Int32 size = 0;
        char* data = ring.getData(size);
        if (data == nullptr) break;
        const ssize_t sent =
            ::send(conn.mSocket, data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) break;
        ring.removeData(static_cast<Int32>(sent));
        if (sent < size) break;
    }
}

void Network::noteReceived(Connection& connection) {
    if (!mReadyList || connection.mOwnerID.load() < 0) return;
    listOnce(mReadySlots, connection.mReady, connection.mIndex);
}

void Network::noteArrival(Connection& connection) {
    // Only a published connection whose socket is still read: a paused one waits for its
    // reader to make room, and only a reader resumes it.
    const Int32 answer = mKeepAliveAnswer.load();
    if (answer >= 0 && mReadyList && connection.mOwnerID.load() >= 0 &&
        !connection.mRecvPaused.load() &&
        connection.mRecvBuffer->dropFramesLeadingWith(static_cast<UInt8>(answer)) > 0) {
        listOnce(mAnsweredSlots, connection.mAnswered, connection.mIndex);
        return;
    }
    noteReceived(connection);
}

void Network::listOnce(SlotList& list, std::atomic<bool>& flag, Int32 index) {
    if (flag.exchange(true)) return;
    ScopedLock lock(list.mMutex);
    list.mSlots.push_back(index);
}

void Network::takeListed(SlotList& list, std::atomic<bool> Connection::*flag,
                         std::vector<Int32>& out) {
    out.clear();
    {
        ScopedLock lock(list.mMutex);
        out.swap(list.mSlots);
    }
    // Flags down before the caller reads: an arrival after this lists the slot again.
    size_t kept = 0;
    for (const Int32 index : out) {
        if ((mConnections[index].*flag).exchange(false)) out[kept++] = index;
    }
    out.resize(kept);
}

void Network::noteClosing(Int32 index) {
    if (!mClosingList || !isValidSlot(index)) return;
    ScopedLock lock(mMutexClosing);
    mClosingSlots.push_back(index);
}

void Network::takeReady(std::vector<Int32>& out) {
    takeListed(mReadySlots, &Connection::mReady, out);
}

void Network::takeAnswered(std::vector<Int32>& out) {
    takeListed(mAnsweredSlots, &Connection::mAnswered, out);
}

void Network::takeClosing(std::vector<Int32>& out) {
    out.clear();
    ScopedLock lock(mMutexClosing);
    out.swap(mClosingSlots);
}

UInt16 Network::getListenPort(Int32 index) const {
    if (index < 0 || index >= mListenCount || mListenConnections[index].mSocket < 0) return 0;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (getsockname(mListenConnections[index].mSocket, reinterpret_cast<sockaddr*>(&bound),
                    &length) != 0)
        return 0;
    return ntohs(bound.sin_port);
}

void Network::closeListenThread(Int32 index) {
    if (index < 0 || index >= mListenCount || !mListenThreads[index]) return;
    // The accept thread waits in short polls, so it sees the stop flag before the socket
    // is closed under it.
    mListenThreads[index]->stop();
    mListenThreads[index].reset();
    if (mListenConnections[index].mSocket >= 0) {
        ::close(mListenConnections[index].mSocket);
        mListenConnections[index].mSocket = -1;
    }
}

void Network::shutdown() {
    for (Int32 i = 0; i < mListenCount; ++i) closeListenThread(i);
    if (mWorkThread && mWorkThread->isRunning()) {
        if (mWakeHandle >= 0) {
            const uint64_t one = 1;
            ssize_t written = ::write(mWakeHandle, &one, sizeof one);
            (void)written;
        }
        mWorkThread->stop();
    }
}

}  // namespace Net
}  // namespace Engine
