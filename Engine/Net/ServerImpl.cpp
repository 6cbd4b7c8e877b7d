#include "Engine/Net/ServerImpl.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "Engine/Net/CompressThread.h"
#include "Engine/Net/Network.h"
#include "Engine/ScopedLock.h"
#include "Engine/ServerHeap.h"

namespace Engine {
namespace Net {

namespace {

bool isClosing(const Connection& connection) {
    const ConnectionStatus status = connection.status();
    return status == CS_Close || status == CS_Unknown;
}

// Queued commits taken under one hold of the connection list at most: the owner's sends wait
// for no more than these.
constexpr size_t kQueuedPerLock = 16;

}  // namespace

ServerImpl::ServerImpl(Int32 maxClient, Int32 maxPackSize, Int32 maxSendSize, Int32 maxRecvSize,
                       bool logData, bool useCompress)
    : mMaxClient(maxClient < 1 ? 1 : maxClient),
      mUseCompress(useCompress),
      mConsole("Network"),
      mNetwork(
          std::make_unique<Network>(mMaxClient, maxPackSize, maxSendSize, maxRecvSize, logData)),
      mConnectionList(std::make_unique<MultiList<int>>(mMaxClient, 1)),
      mOpenFrames(static_cast<size_t>(mMaxClient)),
      mIDs(mMaxClient),
      mDecompressBuffer(new char[kDecompressBufferSize]) {
    mNetwork->enableClosingList();
    mCompressThread = std::make_unique<CompressThread>(this, useCompress);
}

ServerImpl::~ServerImpl() {
    mCompressThread->stop();
    // Every remaining connection is closed and reported, however many there are: the pass
    // runs here, after the thread has stopped, so no stop timeout can cut it short.
    mCompressThread->closeAll();
    mNetwork->shutdown();
}

bool ServerImpl::startService(UInt16 port) {
    if (!mNetwork->startService(port)) return false;
    if (mCompressThread->isRunning()) return true;
    if (!mCompressThread->start()) {
        mConsole.error("Start compress thread failed.");
        return false;
    }
    return true;
}

void ServerImpl::setCallback(void* param, ServerCallback callback) {
    ScopedLock lock(mMutexConnectionList);
    mCallbackParam = param;
    mCallback = callback;
}

bool ServerImpl::setBindAddress(const std::string& address) {
    return mNetwork->setBindAddress(address);
}

bool ServerImpl::setAllowedPeers(const std::vector<std::string>& addresses) {
    return mNetwork->setAllowedPeers(addresses);
}

void ServerImpl::setMaxUnsentBytes(Int32 bytes) {
    if (bytes < 1) return;
    ScopedLock lock(mMutexConnectionList);
    mMaxUnsentBytes = bytes;
}

void ServerImpl::setCompressHelpers(Int32 helpers) {
    if (!mCompressThread->isRunning()) mCompressThread->setHelpers(helpers);
}

void ServerImpl::queueCommits() {
    ScopedLock lock(mMutexConnectionList);
    if (mCompressThread->isRunning()) return;
    mQueueCommits = true;
    // The bytes of a crowd's messages between two rounds land in memory that is already
    // there, not in pages faulted in on the owner's thread while it sends.
    for (CommitQueue* queue : {&mQueue, &mQueueTaken}) {
        queue->mBytes.reserve(kQueuedBytesReady);
        (void)faultPagesIn(queue->mBytes.data(), queue->mBytes.capacity());
    }
}

bool ServerImpl::closingForOwner(Int32 listSlot, const Connection& connection) const {
    return isClosing(connection) || mOpenFrames[static_cast<size_t>(listSlot)].mCloseQueued;
}

Int32 ServerImpl::ownerCommit(Int32 listSlot, Connection& conn, const char* bytes, Int32 length) {
    if (!mQueueCommits) {
        const Int32 result = commitBytes(listSlot, conn, bytes, length);
        // Without compression the frame has already gone to the socket.
        if (result == 0 && mUseCompress) noteCommit();
        return result;
    }
    const Int32 id = mIDs.id(listSlot);
    queueCommit(&id, 1, bytes, length);
    return 0;
}

void ServerImpl::queueCommit(const Int32* ids, Int32 count, const char* bytes, Int32 length) {
    mQueue.mCommits.push_back({mQueue.mIDs.size(), count, mQueue.mBytes.size(), length});
    mQueue.mIDs.insert(mQueue.mIDs.end(), ids, ids + count);
    if (length > 0) mQueue.mBytes.insert(mQueue.mBytes.end(), bytes, bytes + length);
    noteCommit();
}

void ServerImpl::noteCommit() {
    // The count is raised before the flag is read, and the waiter sets the flag before it
    // reads the count: one of the two sees the other.
    mCommitCount.fetch_add(1);
    if (mCommitWaiting.load()) {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        mCommitMade.notify_one();
    }
}

void ServerImpl::waitForCommit(UInt64 seen, UInt64 ms) {
    std::unique_lock<std::mutex> lock(mWaitMutex);
    mCommitWaiting.store(true);
    mCommitMade.wait_for(lock, std::chrono::milliseconds(ms),
                         [this, seen] { return mCommitCount.load() != seen; });
    mCommitWaiting.store(false);
}

Int32 ServerImpl::findSlot(Int32 id) const { return mIDs.slot(id); }

Connection* ServerImpl::findConnection(Int32 id, Int32& listSlot) {
    listSlot = findSlot(id);
    if (listSlot < 0) return nullptr;
    return &mNetwork->connection((*mConnectionList)[listSlot]);
}

Int32 ServerImpl::packData(Int32 id, const void* data, Int32 length) {
    if (length == 0) return 0;
    ScopedLock lock(mMutexConnectionList);
    return packLocked(id, data, length);
}

Int32 ServerImpl::packLocked(Int32 id, const void* data, Int32 length) {
    Int32 listSlot = -1;
    Connection* conn = findConnection(id, listSlot);
    if (conn == nullptr || closingForOwner(listSlot, *conn)) return -1;
    if (data == nullptr || length < 1 || length + kPackReserve > kMaxPackFrame) {
        mConsole.error("Too large(%d bytes) data to pack.", length);
        return -1;
    }
    OpenFrame& frame = mOpenFrames[static_cast<size_t>(listSlot)];
    const Int32 frameSize = NetPacket::kLengthWidth + static_cast<Int32>(frame.mBytes.size());
    // A frame that holds no message yet is not sent (commitFrame does nothing for it), but
    // the line is still logged when the message alone comes close to the limit.
    if (frameSize + length + kPackReserve > kMaxPackFrame) {
        mConsole.error("PackBuffer full, force send data...");
        if (commitFrame(listSlot, *conn) != 0) return -1;
    }
    const char* bytes = static_cast<const char*>(data);
    frame.mBytes.insert(frame.mBytes.end(), bytes, bytes + length);
    frame.mPackFlag = true;
    return 0;
}

Int32 ServerImpl::sendData(Int32 id) {
    ScopedLock lock(mMutexConnectionList);
    return sendLocked(id);
}

Int32 ServerImpl::sendLocked(Int32 id) {
    Int32 listSlot = -1;
    Connection* conn = findConnection(id, listSlot);
    if (conn == nullptr) return 0;
    if (closingForOwner(listSlot, *conn)) return -1;
    return commitFrame(listSlot, *conn);
}

// Commits the open frame of a list slot to the pack ring (compression) or the send ring.
Int32 ServerImpl::commitFrame(Int32 listSlot, Connection& conn) {
    OpenFrame& frame = mOpenFrames[static_cast<size_t>(listSlot)];
    if (!frame.mPackFlag) return 0;
    frame.mPackFlag = false;
    const Int32 result =
        ownerCommit(listSlot, conn, frame.mBytes.data(), static_cast<Int32>(frame.mBytes.size()));
    frame.mBytes.clear();
    return result;
}

Int32 ServerImpl::commitBytes(Int32 listSlot, Connection& conn, const char* bytes, Int32 length) {
    OpenFrame& frame = mOpenFrames[static_cast<size_t>(listSlot)];
    const Int64 unsent = unsentBytes(conn) + NetPacket::kLengthWidth + static_cast<Int64>(length);
    const Int32 bound = mMaxUnsentBytes.load();
    if (unsent > bound) {
        // A peer that does not read its answers would make its rings grow without end.
        in_addr address{};
        address.s_addr = conn.ip;
        char text[INET_ADDRSTRLEN] = {0};
        if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) text[0] = '\0';
        mConsole.error("Connection %d from %s has %lld unsent bytes, more than %d; close it.",
                       mIDs.id(listSlot), text, static_cast<long long>(unsent), bound);
        conn.markClose();
        return -1;
    }
    NetPacket& ring = mUseCompress ? *conn.mPackBuffer : *conn.mSendBuffer;
    bool ok = ring.startPack(kPackReserve);
    if (ok) {
        ring.packData(bytes, static_cast<int>(length));
        ok = ring.stopPack() != 0;
    }
    if (!ok) {
        mConsole.error("Stop packing data failed, close connection.");
        conn.markClose();
        return -1;
    }
    if (!mUseCompress) {
        // A connection leaves the list under mMutexConnectionList before its socket is closed,
        // so the socket stays while it sends.
        mNetwork->sendNow((*mConnectionList)[listSlot]);
    } else if (!frame.mCommitted) {
        frame.mCommitted = true;
        mCommitted.push_back(listSlot);
    }
    return 0;
}

// Bytes committed to a connection and not yet taken by its socket. The pack ring grows only
// on the owner's side, which holds mMutexConnectionList here; the send ring is packed by the
// compression thread, so it is measured under its lock.
Int64 ServerImpl::unsentBytes(Connection& conn) {
    Int64 bytes = 0;
    if (mUseCompress) bytes += conn.mPackBuffer->usedSize();
    ScopedLock lock(conn.mSendBuffer->mutex());
    return bytes + conn.mSendBuffer->usedSize();
}

Int32 ServerImpl::sendDataDirect(Int32 id, const void* data, Int32 length) {
    ScopedLock lock(mMutexConnectionList);
    return sendDirectLocked(id, data, length);
}

Int32 ServerImpl::sendDataToEach(const Int32* ids, Int32 count, const void* data, Int32 length) {
    if (ids == nullptr || count < 1) return 0;
    ScopedLock lock(mMutexConnectionList);
    // Queued, the owner only reads the connections; the compression thread packs the rings.
    prefetchSends(ids, count, length, !mQueueCommits, mPrefetched);
    Int32 sent = 0;
    // Queued, the connections with nothing packed share one copy of the message.
    const bool shared = mQueueCommits && data != nullptr && length > 0 &&
                        NetPacket::kLengthWidth + length + kPackReserve <= kMaxPackFrame;
    mEachIDs.clear();
    for (Int32 i = 0; i < count; ++i) {
        if (shared) {
            Int32 listSlot = -1;
            Connection* conn = findConnection(ids[i], listSlot);
            if (conn == nullptr || closingForOwner(listSlot, *conn)) continue;
            if (!mOpenFrames[static_cast<size_t>(listSlot)].mPackFlag) {
                mEachIDs.push_back(ids[i]);
                continue;
            }
        }
        if (sendDirectLocked(ids[i], data, length) == 0) ++sent;
    }
    if (!mEachIDs.empty())
        queueCommit(mEachIDs.data(), static_cast<Int32>(mEachIDs.size()),
                    static_cast<const char*>(data), length);
    return sent + static_cast<Int32>(mEachIDs.size());
}

Int32 ServerImpl::sendDataToEachLater(const Int32* ids, Int32 count, const void* data,
                                      Int32 length) {
    if (ids == nullptr || count < 1) return -1;
    if (data == nullptr || length < 1 ||
        NetPacket::kLengthWidth + length + kPackReserve > kMaxPackFrame) {
        mConsole.error("Too large(%d bytes) data to pack.", length);
        return -1;
    }
    ScopedLock lock(mMutexConnectionList);
    queueCommit(ids, count, static_cast<const char*>(data), length);
    return 0;
}

bool ServerImpl::sendQueued(UInt64& commitsMade) {
    {
        ScopedLock lock(mMutexConnectionList);
        commitsMade = mCommitCount.load();
        if (mQueue.mCommits.empty()) return false;
        std::swap(mQueue, mQueueTaken);
    }
    const std::vector<QueuedCommit>& commits = mQueueTaken.mCommits;
    if (mQueueCommits) {
        // Owners then pack no ring and list no commit, and only this thread hands out ids and
        // closes connections: the commits need no hold of the list, and owners' sends never
        // wait for them.
        makeQueued(0, commits.size());
    } else {
        for (size_t first = 0; first < commits.size(); first += kQueuedPerLock) {
            ScopedLock lock(mMutexConnectionList);
            makeQueued(first, std::min(commits.size(), first + kQueuedPerLock));
        }
    }
    mQueueTaken.mCommits.clear();
    mQueueTaken.mIDs.clear();
    mQueueTaken.mBytes.clear();
    return true;
}

void ServerImpl::makeQueued(size_t first, size_t end) {
    for (size_t c = first; c < end; ++c) {
        const QueuedCommit& commit = mQueueTaken.mCommits[c];
        const Int32* ids = mQueueTaken.mIDs.data() + commit.mFirstID;
        const char* bytes = mQueueTaken.mBytes.data() + commit.mFirstByte;
        if (commit.mLength > 0)
            prefetchSends(ids, commit.mIDCount, commit.mLength, true, mQueuedPrefetched);
        for (Int32 i = 0; i < commit.mIDCount; ++i) {
            Int32 listSlot = -1;
            Connection* conn = findConnection(ids[i], listSlot);
            // Closed since: what was queued for it is dropped.
            if (conn == nullptr || isClosing(*conn)) continue;
            if (commit.mLength == 0) {
                conn->markClose();
            } else {
                // A frame of its own: the owner's open frame stays the owner's to commit.
                (void)commitBytes(listSlot, *conn, bytes, commit.mLength);
            }
        }
    }
}

// The connections of a wide send lie far apart in memory and are rarely in the caches when a
// frame comes round to them. Their records, then their rings, then the rings' packing
// positions are asked for in three passes ahead of the sends, so that the reads of all of
// them overlap instead of each waiting for the one before.
void ServerImpl::prefetchSends(const Int32* ids, Int32 count, Int32 length, bool rings,
                               std::vector<Connection*>& found) {
    if (count < kPrefetchFrom) return;
    found.clear();
    for (Int32 i = 0; i < count; ++i) {
        Int32 listSlot = -1;
        Connection* conn = findConnection(ids[i], listSlot);
        if (conn == nullptr) continue;
        __builtin_prefetch(conn);
        __builtin_prefetch(&mOpenFrames[static_cast<size_t>(listSlot)]);
        found.push_back(conn);
    }
    if (!rings) return;
    for (Connection* conn : found) {
        // The pack ring is the one packed here; the send ring's fill is read before.
        if (mUseCompress) __builtin_prefetch(conn->mPackBuffer.get(), 1);
        __builtin_prefetch(conn->mSendBuffer.get(), 1);
    }
    const Int32 bytes = NetPacket::kLengthWidth + std::max<Int32>(length, 0);
    for (Connection* conn : found) {
        if (isClosing(*conn)) continue;
        (mUseCompress ? *conn->mPackBuffer : *conn->mSendBuffer).prefetchPackPosition(bytes);
    }
}

Int32 ServerImpl::sendDirectLocked(Int32 id, const void* data, Int32 length) {
    // An empty message packs nothing; what was packed before is still sent.
    if (length == 0) return sendLocked(id);
    Int32 listSlot = -1;
    Connection* conn = findConnection(id, listSlot);
    if (conn == nullptr || closingForOwner(listSlot, *conn)) return -1;
    // Nothing packed before: the message is the frame, without a copy through the open frame
    // (one that comes close to the limit takes the packing road, which logs it).
    if (!mOpenFrames[static_cast<size_t>(listSlot)].mPackFlag && data != nullptr && length > 0 &&
        NetPacket::kLengthWidth + length + kPackReserve <= kMaxPackFrame)
        return ownerCommit(listSlot, *conn, static_cast<const char*>(data), length);
    if (packLocked(id, data, length) != 0) return -1;
    return commitFrame(listSlot, *conn);
}

Int32 ServerImpl::sendDataToAll() {
    std::vector<Int32> ids;
    {
        ScopedLock lock(mMutexConnectionList);
        ids = mIDs.ids();
    }
    // In id order: the order connections were opened.
    std::sort(ids.begin(), ids.end());
    for (Int32 id : ids) sendData(id);
    return 0;
}

char* ServerImpl::recvData(Int32 id, Int32& length) {
    length = 0;
    ScopedLock lock(mMutexConnectionList);
    Int32 listSlot = -1;
    Connection* conn = findConnection(id, listSlot);
    if (conn == nullptr || closingForOwner(listSlot, *conn)) return nullptr;
    NetPacket& ring = *conn->mRecvBuffer;
    char* buffer = mDecompressBuffer.get();
    if (ring.havePacket(buffer) == 0) {
        // A length field below its own width can never form a frame: without this the bytes
        // would sit there until the ring filled.
        // Under the ring's lock: the work thread may take keep-alive answers off its head.
        Int32 field = -1;
        {
            ScopedLock ringLock(ring.mutex());
            field = ring.peekLength();
        }
        if (field >= 0 && field < NetPacket::kLengthWidth) {
            mConsole.error("Packet recived is invalid, close connection");
            conn->markClose();
        }
        return nullptr;
    }
    Int32 size = 0;
    char* payload = ring.readData(size);
    if (payload == nullptr || size == 0) {
        ring.stopRead();
        mConsole.error("Packet recived is invalid, close connection");
        conn->markClose();
        return nullptr;
    }
    if (payload != buffer) std::memcpy(buffer, payload, static_cast<size_t>(size));
    ring.stopRead();
    mNetwork->resumeReceive((*mConnectionList)[listSlot]);
    length = size;
    return buffer;
}

void ServerImpl::trackReadyClients() { mNetwork->enableReadyList(); }

void ServerImpl::takeReadyClients(std::vector<Int32>& out) {
    thread_local std::vector<Int32> slots;
    mNetwork->takeReady(slots);
    ownerIDs(slots, out);
    prefetchReceives(slots);
}

// The owner reads the listed connections next, one after the other; each read waits first for
// the connection's ring, then for the bytes at its head, which another thread has just
// written. Asked for in two passes, the waits overlap.
void ServerImpl::prefetchReceives(const std::vector<Int32>& slots) {
    if (static_cast<Int32>(slots.size()) < kPrefetchFrom) return;
    ScopedLock lock(mMutexConnectionList);
    for (const Int32 slot : slots) __builtin_prefetch(mNetwork->connection(slot).mRecvBuffer.get());
    for (const Int32 slot : slots) {
        const NetPacket* ring = mNetwork->connection(slot).mRecvBuffer.get();
        if (ring != nullptr) ring->prefetchHead();
    }
}

void ServerImpl::listReadyAgain(Int32 id) {
    ScopedLock lock(mMutexConnectionList);
    Int32 listSlot = -1;
    Connection* conn = findConnection(id, listSlot);
    if (conn == nullptr || closingForOwner(listSlot, *conn)) return;
    mNetwork->noteReceived(*conn);
}

void ServerImpl::trackKeepAliveAnswers(UInt8 firstByte) { mNetwork->enableAnswerList(firstByte); }

void ServerImpl::takeKeepAliveAnswers(std::vector<Int32>& out) {
    thread_local std::vector<Int32> slots;
    mNetwork->takeAnswered(slots);
    ownerIDs(slots, out);
}

void ServerImpl::ownerIDs(const std::vector<Int32>& slots, std::vector<Int32>& out) {
    out.reserve(out.size() + slots.size());
    for (const Int32 slot : slots) {
        const Int32 id = mNetwork->connection(slot).mOwnerID.load();
        if (id > 0) out.push_back(id);
    }
}

Int32 ServerImpl::shutdownClient(Int32 id) {
    ScopedLock lock(mMutexConnectionList);
    Int32 listSlot = -1;
    Connection* conn = findConnection(id, listSlot);
    if (conn == nullptr || closingForOwner(listSlot, *conn)) return -1;
    if (mQueueCommits) {
        // After the sends queued before it, as the caller made them.
        mOpenFrames[static_cast<size_t>(listSlot)].mCloseQueued = true;
        queueCommit(&id, 1, nullptr, 0);
        return 0;
    }
    conn->markClose();
    return 0;
}

const char* ServerImpl::getClientIP(Int32 id) {
    thread_local char text[INET_ADDRSTRLEN];
    text[0] = '\0';
    ScopedLock lock(mMutexConnectionList);
    Int32 listSlot = -1;
    Connection* conn = findConnection(id, listSlot);
    if (conn == nullptr) return text;
    in_addr address{};
    address.s_addr = conn->ip;
    if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) text[0] = '\0';
    return text;
}

UInt16 ServerImpl::getClientPort(Int32 id) {
    ScopedLock lock(mMutexConnectionList);
    Int32 listSlot = -1;
    Connection* conn = findConnection(id, listSlot);
    return conn == nullptr ? 0 : conn->port;
}

UInt16 ServerImpl::getClientPeerPort(Int32 id) {
    ScopedLock lock(mMutexConnectionList);
    Int32 listSlot = -1;
    Connection* conn = findConnection(id, listSlot);
    return conn == nullptr ? 0 : conn->peerPort;
}

UInt16 ServerImpl::getListenPort() const { return mNetwork->getListenPort(0); }

void ServerImpl::shutdown() { mNetwork->shutdown(); }

void ServerImpl::GetDataLength(double& dbUnCompressed, double& dbCompressed) {
    mCompressThread->totals(dbUnCompressed, dbCompressed);
}

Int32 ServerImpl::newID(Int32 listSlot) {
    // Ids stay positive (the owners use -1 for "no connection") and are never handed out
    // twice until the counter has gone round all 2,147,483,647 of them; even then an id that
    // is still in use is skipped.
    do {
        mIDCounter = mIDCounter >= INT_MAX ? 1 : mIDCounter + 1;
    } while (mIDs.slot(mIDCounter) >= 0);
    mIDs.bind(mIDCounter, listSlot);
    return mIDCounter;
}

ServerImpl::TakeOver ServerImpl::takeOver(Int32 networkSlot) {
    ScopedLock lock(mMutexConnectionList);
    TakeOver result{-1, -1, mCallback, mCallbackParam};
    const Int32 listSlot = mConnectionList->create(0, false);
    if (listSlot < 0) {
        mNetwork->closeConnection(networkSlot);
        return result;
    }
    (*mConnectionList)[listSlot] = networkSlot;
    OpenFrame& frame = mOpenFrames[static_cast<size_t>(listSlot)];
    frame.mBytes.clear();
    frame.mPackFlag = false;
    frame.mCloseQueued = false;
    result.listSlot = listSlot;
    result.id = newID(listSlot);
    // Known before it is watched, so that a failure marked from here on reaches the closing
    // pass; its id is published once SE_Connected has been raised (publish).
    Connection& conn = mNetwork->connection(networkSlot);
    conn.mOwnerSlot = listSlot;
    if (!mNetwork->watchConnection(networkSlot)) conn.markClose();
    return result;
}

ServerImpl::TakeOver ServerImpl::closeSlot(Int32 listSlot) {
    TakeOver result{listSlot, -1, mCallback, mCallbackParam};
    Int32 networkSlot = -1;
    {
        ScopedLock lock(mMutexConnectionList);
        if (!mConnectionList->isUsed(listSlot)) return result;
        networkSlot = (*mConnectionList)[listSlot];
        mConnectionList->remove(listSlot);
        OpenFrame& frame = mOpenFrames[static_cast<size_t>(listSlot)];
        frame.mBytes.clear();
        frame.mBytes.shrink_to_fit();
        frame.mPackFlag = false;
        frame.mCloseQueued = false;
        result.id = mIDs.release(listSlot);
    }
    // The socket is closed once the connection has left the list: no sender can find it any
    // more, and one that had found it let go of the list before it was taken out. Closing
    // waits for the work thread's batch of events; the owner's sends to the other connections
    // do not wait with it.
    mNetwork->closeConnection(networkSlot, true);
    return result;
}

void ServerImpl::publish(Int32 listSlot, Int32 id) {
    const Int32 networkSlot = networkSlotOf(listSlot);
    if (networkSlot < 0) return;
    Connection& conn = mNetwork->connection(networkSlot);
    conn.mOwnerID = id;
    // Bytes that came before the id was published were not listed: they are now. Whichever
    // of this thread and the work thread sees the other's write lists the connection, and
    // the ready flag keeps it to once.
    if (conn.mRecvBuffer->usedSize() > 0) mNetwork->noteReceived(conn);
}

UInt64 ServerImpl::takeCommitted(std::vector<SlotPair>& out) {
    out.clear();
    // With queued commits owners list none: the list, its flags and every change of the
    // connection list are this thread's alone. Walking a crowd's commits under the lock would
    // hold every owner's read and send for as long.
    if (mQueueCommits) listCommitted(out);
    ScopedLock lock(mMutexConnectionList);
    if (!mQueueCommits) listCommitted(out);
    const UInt64 commits = mCommitCount.load();
    return mQueue.mCommits.empty() ? commits : commits - 1;
}

void ServerImpl::listCommitted(std::vector<SlotPair>& out) {
    for (const Int32 listSlot : mCommitted) {
        mOpenFrames[static_cast<size_t>(listSlot)].mCommitted = false;
        out.push_back(
            {listSlot, mConnectionList->isUsed(listSlot) ? (*mConnectionList)[listSlot] : -1});
    }
    mCommitted.clear();
}

void ServerImpl::usedSlots(std::vector<SlotPair>& out) {
    out.clear();
    ScopedLock lock(mMutexConnectionList);
    for (Int32 listSlot = mConnectionList->first(0); listSlot >= 0;
         listSlot = mConnectionList->next(listSlot))
        out.push_back({listSlot, (*mConnectionList)[listSlot]});
}

Int32 ServerImpl::networkSlotOf(Int32 listSlot) {
    ScopedLock lock(mMutexConnectionList);
    return mConnectionList->isUsed(listSlot) ? (*mConnectionList)[listSlot] : -1;
}

}  // namespace Net
}  // namespace Engine
