#pragma once

#include <atomic>
#include <memory>

#include "Engine/Net/NetPacket.h"
#include "Engine/Types.h"

namespace Engine {
namespace Net {

class Network;

enum ConnectionStatus {
    CS_Unknown = 0,
    CS_Idle = 1,
    CS_Sending = 2,
    CS_Close = 3,
};

// One slot of a network's connection table. The slot's fields change only while the network's
// new-connection lock is held (add, close); the status is shared by every thread that uses the
// connection: the work thread moves it between idle and sending, anyone may mark it closing.
struct Connection {
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Empties the three rings and marks the slot closed.
    void clear();
    // Makes the rings on first use, or empties them.
    void prepareRings(Int32 packSize, Int32 sendSize, Int32 recvSize);
    // Writes the first pages of the pack ring once, on the thread that opens the connection,
    // so that the owner's first answers to it (a login's are the largest) do not take the
    // page faults of a fresh ring. Call after prepareRings, before the connection is used.
    void touchPackRing();

    ConnectionStatus status() const { return static_cast<ConnectionStatus>(mStatus.load()); }
    void setStatus(ConnectionStatus status) { mStatus = status; }
    // Marks the connection closing; true when this call did it. A network that hands its
    // closes over to its endpoint is told.
    bool markClose();
    // Moves from one status to another only when the connection is still in the first.
    bool moveStatus(ConnectionStatus from, ConnectionStatus to) {
        Int32 expected = from;
        return mStatus.compare_exchange_strong(expected, to);
    }

    int mSocket = -1;
    UInt32 ip = 0;        // peer IPv4 address, network byte order
    UInt16 port = 0;      // local listening port (accepted) or remote port (outgoing)
    UInt16 peerPort = 0;  // the peer's own port, host byte order
    std::atomic<Int32> mStatus{CS_Close};
    std::unique_ptr<NetPacket> mPackBuffer;
    std::unique_ptr<NetPacket> mSendBuffer;
    std::unique_ptr<NetPacket> mRecvBuffer;
    bool mPackTouched = false;
    Network* mNetwork = nullptr;
    Int64 mConnectedTime = 0;  // seconds since the epoch
    // Changes with every add, so that an event of an earlier socket in the same slot is
    // recognised and dropped.
    std::atomic<UInt32> mGeneration{0};
    // Set by the work thread when it stopped reading the socket because the receive ring was
    // full; the frame reader takes it back and has reading resumed once it made room.
    std::atomic<bool> mRecvPaused{false};
    // Set by a client endpoint that has asked for a writable event; the work thread clears it
    // as it takes that event, before it sends. While it is set, frames packed meanwhile leave
    // with that event instead of asking for one each (a system call per frame).
    std::atomic<bool> mSendAsked{false};

    // The slot's number in its network; -1 for a listening entry.
    Int32 mIndex = -1;
    // The endpoint's names of the connection, set when it takes the connection over and
    // reset when the slot closes: its public id and its own slot (-1: none).
    std::atomic<Int32> mOwnerID{-1};
    std::atomic<Int32> mOwnerSlot{-1};
    // Set by the work thread when bytes arrived and the slot is not yet in the network's
    // ready list; cleared by the endpoint as it takes the list (before it reads), or when
    // the slot closes.
    std::atomic<bool> mReady{false};
    // The same for the keep-alive answers the work thread took off the receive ring itself.
    std::atomic<bool> mAnswered{false};
};

}  // namespace Net
}  // namespace Engine
