#include "Engine/Net/CompressThread.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "Engine/Net/Network.h"
#include "Engine/Net/ServerImpl.h"
#include "Engine/ThreadPriority.h"

namespace Engine {
namespace Net {

namespace {

// The pause after a round that found nothing to send; after a round that sent frames the
// thread looks again as soon as an owner commits more (answers to what just left are likely
// on their way), and after this pause at the latest.
constexpr UInt64 kRoundPauseMs = 1;
constexpr Int32 kPackReserve = 16;
// New connections taken over in one round at most (see createConnect).
constexpr Int32 kMaxTakeOversPerRound = 64;
// Rounds between two sweeps over every connection.
constexpr UInt64 kSweepRounds = 100;
// A round with frames of at least this many connections to code shares them with the helpers;
// a smaller one (a slice of keep-alive pings, a few answers) is not worth waking them for.
constexpr size_t kShareFrom = 64;
// Helpers at most, and cores left to the rest of the program beside them.
constexpr Int32 kMaxHelpers = 3;
constexpr Int32 kCoresPerHelper = 2;

}  // namespace

CompressThread::CompressThread(ServerImpl* server, bool useCompress)
    : mServer(server),
      mNetwork(server->network()),
      mUseCompress(useCompress),
      mConsole("Network"),
      mCompress(static_cast<size_t>(server->maxClient())) {
    setHelpers(defaultHelpers());
}

void CompressThread::setHelpers(Int32 helpers) {
    mHelpers = std::max(0, helpers);
    mLanes.clear();
    for (Int32 lane = 0; lane <= mHelpers; ++lane) mLanes.emplace_back(new Lane);
}

CompressThread::~CompressThread() { stop(); }

void CompressThread::run() {
    // A round's pause is 1 ms, not 1 ms and the system's timer slack.
    (void)askExactSleeps(true);
    for (UInt64 round = 1; !isStop(); ++round) {
        mNetwork.releaseClosedSlots();
        createConnect();
        // Only the connections that were marked closing or had frames committed are visited;
        // a slow sweep over all of them backs the lists up.
        closeMarked();
        // The owners' commits counted by then are all in the round's work: only a later one
        // ends the wait below early.
        UInt64 commits = 0;
        bool sent = mServer->sendQueued(commits);
        if (mUseCompress) {
            commits = mServer->takeCommitted(mPairs);
            compressCommitted();
        }
        if (round % kSweepRounds == 0) sweep();
        sent = addLaneTotals() || sent;
        if (sent) {
            mServer->waitForCommit(commits, kRoundPauseMs);
        } else {
            mTimer.sleep(kRoundPauseMs);
        }
    }
}

Int32 CompressThread::defaultHelpers() {
    const Int32 cores = static_cast<Int32>(std::thread::hardware_concurrency());
    return std::max(0, std::min(kMaxHelpers, cores / kCoresPerHelper - 1));
}

void CompressThread::compressCommitted() {
    auto code = [this](size_t index, Int32 lane) {
        const ServerImpl::SlotPair& pair = mPairs[index];
        if (pair.networkSlot < 0) return;
        const ConnectionStatus status = mNetwork.connection(pair.networkSlot).status();
        if (status == CS_Idle || status == CS_Sending)
            packCompress(pair.listSlot, pair.networkSlot, false, lane);
    };
    if (mHelpers > 0 && mPairs.size() >= kShareFrom) {
        // Each connection is listed once, so its frames are coded by one lane, in order.
        if (!mFanOut) mFanOut = std::make_unique<FanOut>(mHelpers);
        mFanOut->run(mPairs.size(), code);
    } else {
        for (size_t index = 0; index < mPairs.size(); ++index) code(index, 0);
    }
}

bool CompressThread::addLaneTotals() {
    double unCompressed = 0;
    double compressed = 0;
    for (const std::unique_ptr<Lane>& lane : mLanes) {
        unCompressed += lane->mUnCompressed;
        compressed += lane->mCompressed;
        lane->mUnCompressed = lane->mCompressed = 0;
    }
    m_dbUnCompressed = m_dbUnCompressed.load() + unCompressed;
    m_dbCompressed = m_dbCompressed.load() + compressed;
    return compressed > 0;
}

void CompressThread::closeMarked() {
    mNetwork.takeClosing(mSlots);
    for (const Int32 networkSlot : mSlots) {
        Connection& conn = mNetwork.connection(networkSlot);
        const Int32 listSlot = conn.mOwnerSlot.load();
        // A slot closed since it was listed, or already in use by a later connection.
        if (listSlot < 0 || mServer->networkSlotOf(listSlot) != networkSlot) continue;
        if (conn.status() != CS_Close) continue;
        // What the owner sent before closing leaves first, as far as the socket takes it.
        if (mUseCompress) packCompress(listSlot, networkSlot, true);
        mNetwork.flushBeforeClose(networkSlot);
        closeConnection(listSlot);
    }
}

void CompressThread::sweep() {
    // The list is taken under one lock, not two a connection: the owner's sends take the same
    // lock, and a crowd of thousands would meet this walk at every other step.
    mServer->usedSlots(mPairs);
    for (const ServerImpl::SlotPair& pair : mPairs) {
        const ConnectionStatus status = mNetwork.connection(pair.networkSlot).status();
        if ((status == CS_Idle || status == CS_Sending) && mUseCompress) {
            packCompress(pair.listSlot, pair.networkSlot);
        } else if (status == CS_Close) {
            if (mUseCompress) packCompress(pair.listSlot, pair.networkSlot, true);
            mNetwork.flushBeforeClose(pair.networkSlot);
            closeConnection(pair.listSlot);
        }
    }
}

void CompressThread::createConnect() {
    // Only the connections queued when the round began, and at most a bounded number: while
    // peers keep connecting, a loop until the queue is empty would never end, and no other
    // connection's output would be sent meanwhile. The rest wait for the next round.
    mNetwork.lockNewConnections();
    Int32 pending = std::min(mNetwork.getNewConnections().size(), kMaxTakeOversPerRound);
    mNetwork.unlockNewConnections();
    for (; pending > 0; --pending) {
        mNetwork.lockNewConnections();
        if (mNetwork.getNewConnections().size() == 0) {
            mNetwork.unlockNewConnections();
            return;
        }
        const Int32 networkSlot = mNetwork.getNewConnections().get();
        mNetwork.unlockNewConnections();

        ServerImpl::TakeOver taken = mServer->takeOver(networkSlot);
        if (taken.listSlot < 0) continue;
        // The coder of a list slot starts fresh with each connection.
        if (mUseCompress)
            mCompress[static_cast<size_t>(taken.listSlot)] = std::make_unique<Compress>();
        mConsole.log("New connection: %d", taken.listSlot);
        if (taken.callback) taken.callback(taken.param, taken.id, SE_Connected);
        mServer->publish(taken.listSlot, taken.id);
    }
}

void CompressThread::packCompress(Int32 listSlot, Int32 networkSlot, bool closing,
                                  Int32 laneIndex) {
    Lane& lane = *mLanes[static_cast<size_t>(laneIndex)];
    Connection& conn = mNetwork.connection(networkSlot);
    Compress* coder = mCompress[static_cast<size_t>(listSlot)].get();
    if (coder == nullptr) return;
    NetPacket& pack = *conn.mPackBuffer;
    NetPacket& send = *conn.mSendBuffer;
    bool queued = false;
    for (;;) {
        const ConnectionStatus status = conn.status();
        if (status == CS_Unknown || (status == CS_Close && !closing)) break;
        // The frame is copied out under the pack ring's lock (havePacket .. stopRead), so that
        // the owner's packing cannot grow the ring under this read, and coded after it: the
        // owner packing for this connection waits for a copy, not for the coder.
        char* const plain = lane.mUnCompressedBuffer.get();
        if (pack.havePacket(plain) == 0) break;
        Int32 size = 0;
        const char* payload = pack.readData(size);
        if (payload != nullptr && size > 0 && payload != plain)
            std::memcpy(plain, payload, static_cast<size_t>(size));
        pack.stopRead();
        if (payload == nullptr || size <= 0) continue;
        const Int32 out =
            coder->compress(plain, size, lane.mCompressedBuffer.get(), kCompressedBufferSize);
        bool ok = out > 0 && send.startPack(kPackReserve);
        if (ok) {
            send.packData(lane.mCompressedBuffer.get(), out);
            ok = send.stopPack() != 0;
        }
        if (!ok) {
            mConsole.error("Compress data failed, close connection");
            conn.markClose();
            break;
        }
        lane.mUnCompressed += size;
        lane.mCompressed += out;
        queued = true;
    }
    // Sent from here: the writable interest is armed only when the socket is full.
    if (queued && !closing) mNetwork.sendNow(networkSlot);
}

void CompressThread::closeConnection(Int32 listSlot) {
    ServerImpl::TakeOver closed = mServer->closeSlot(listSlot);
    mCompress[static_cast<size_t>(listSlot)].reset();
    mConsole.log("Close connection: %d", listSlot);
    if (closed.callback && closed.id >= 0)
        closed.callback(closed.param, closed.id, SE_Disconnected);
}

void CompressThread::closeAll() {
    // Connections accepted but never taken over were never reported: they are simply closed.
    for (;;) {
        mNetwork.lockNewConnections();
        if (mNetwork.getNewConnections().size() == 0) {
            mNetwork.unlockNewConnections();
            break;
        }
        const Int32 networkSlot = mNetwork.getNewConnections().get();
        mNetwork.unlockNewConnections();
        mNetwork.closeConnection(networkSlot);
    }
    mServer->usedSlots(mPairs);
    for (const ServerImpl::SlotPair& pair : mPairs) closeConnection(pair.listSlot);
    addLaneTotals();
}

void CompressThread::totals(double& dbUnCompressed, double& dbCompressed) const {
    dbUnCompressed = m_dbUnCompressed.load();
    dbCompressed = m_dbCompressed.load();
}

}  // namespace Net
}  // namespace Engine
