#include "Engine/Net/CompressThread.h"

#include <algorithm>
#include <cstring>

#include "Engine/Net/Network.h"
#include "Engine/Net/ServerImpl.h"

namespace Engine {
namespace Net {

namespace {

constexpr Int32 kCompressedBufferSize = 65535;
constexpr Int32 kUnCompressedBufferSize = 262143;
constexpr UInt64 kRoundPauseMs = 1;
constexpr Int32 kPackReserve = 16;
// New connections taken over in one round at most (see createConnect).
constexpr Int32 kMaxTakeOversPerRound = 64;
// Rounds between two sweeps over every connection.
constexpr UInt64 kSweepRounds = 100;

}  // namespace

CompressThread::CompressThread(ServerImpl* server, bool useCompress)
    : mServer(server),
      mNetwork(server->network()),
      mUseCompress(useCompress),
      mConsole("Network"),
      mCompress(static_cast<size_t>(server->maxClient())),
      mCompressedBuffer(new char[kCompressedBufferSize]),
      mUnCompressedBuffer(new char[kUnCompressedBufferSize]) {}

CompressThread::~CompressThread() { stop(); }

void CompressThread::run() {
    for (UInt64 round = 1; !isStop(); ++round) {
        mNetwork.releaseClosedSlots();
        createConnect();
        // Only the connections that were marked closing or had frames committed are visited;
        // a slow sweep over all of them backs the lists up.
        closeMarked();
        mServer->sendQueued();
        if (mUseCompress) {
            mServer->takeCommitted(mPairs);
            for (const ServerImpl::SlotPair& pair : mPairs) {
                if (pair.networkSlot < 0) continue;
                const ConnectionStatus status = mNetwork.connection(pair.networkSlot).status();
                if (status == CS_Idle || status == CS_Sending)
                    packCompress(pair.listSlot, pair.networkSlot);
            }
        }
        if (round % kSweepRounds == 0) sweep();
        mTimer.sleep(kRoundPauseMs);
    }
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

void CompressThread::packCompress(Int32 listSlot, Int32 networkSlot, bool closing) {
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
        char* const plain = mUnCompressedBuffer.get();
        if (pack.havePacket(plain) == 0) break;
        Int32 size = 0;
        const char* payload = pack.readData(size);
        if (payload != nullptr && size > 0 && payload != plain)
            std::memcpy(plain, payload, static_cast<size_t>(size));
        pack.stopRead();
        if (payload == nullptr || size <= 0) continue;
        const Int32 out =
            coder->compress(plain, size, mCompressedBuffer.get(), kCompressedBufferSize);
        bool ok = out > 0 && send.startPack(kPackReserve);
        if (ok) {
            send.packData(mCompressedBuffer.get(), out);
            ok = send.stopPack() != 0;
        }
        if (!ok) {
            mConsole.error("Compress data failed, close connection");
            conn.markClose();
            break;
        }
        m_dbUnCompressed = m_dbUnCompressed.load() + size;
        m_dbCompressed = m_dbCompressed.load() + out;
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
}

void CompressThread::totals(double& dbUnCompressed, double& dbCompressed) const {
    dbUnCompressed = m_dbUnCompressed.load();
    dbCompressed = m_dbCompressed.load();
}

}  // namespace Net
}  // namespace Engine
