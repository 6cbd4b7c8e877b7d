#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Engine/Net/Network.h"

namespace {

using Engine::Int32;
using Engine::Net::Network;
using Clock = std::chrono::steady_clock;

// One end of a fresh socket pair for the network to own; the other end is closed at once.
int freshSocket() {
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return -1;
    ::close(ends[1]);
    return ends[0];
}

void drainNewConnections(Network& network) {
    network.lockNewConnections();
    while (network.getNewConnections().size() > 0) network.getNewConnections().get();
    network.unlockNewConnections();
}

// A listener's slot closed by the server stays taken for the reuse pause, however soon the
// next peer arrives; a client's own slot is free again at once.
TEST(SlotReuseTest, ClosedListenerSlotIsNotReusedWithinThePause) {
    Network network(1, 64, 64, 64, false);
    int refusedSoon = 0;
    for (int round = 0; round < 40; ++round) {
        const Int32 index = network.addConnection(freshSocket(), 1);
        ASSERT_EQ(index, 0) << "round " << round;
        drainNewConnections(network);
        const Clock::time_point closed = Clock::now();
        network.closeConnection(index, true);
        const Int32 again = network.addConnection(freshSocket(), 1);
        const auto elapsed = Clock::now() - closed;
        if (again < 0) {
            ++refusedSoon;
            // Once the pause is over the slot serves the next peer.
            std::this_thread::sleep_for(Network::kSlotReuseDelay + std::chrono::milliseconds(1));
            network.releaseClosedSlots();
            EXPECT_EQ(network.connectedClient(), 0);
            continue;
        }
        EXPECT_GE(elapsed, Network::kSlotReuseDelay) << "slot reused too soon in round " << round;
        drainNewConnections(network);
        network.closeConnection(again, true);
        std::this_thread::sleep_for(Network::kSlotReuseDelay + std::chrono::milliseconds(1));
    }
    // Adding right after a close takes microseconds: nearly every round must have been turned
    // away, or the pause is not held at all.
    EXPECT_GT(refusedSoon, 20);
}

TEST(SlotReuseTest, ClientSlotIsFreeAtOnce) {
    Network network(1, 64, 64, 64, false);
    const Int32 index = network.addConnection(freshSocket(), 1);
    ASSERT_EQ(index, 0);
    drainNewConnections(network);
    network.closeConnection(index);
    EXPECT_EQ(network.addConnection(freshSocket(), 1), 0);
    drainNewConnections(network);
}

}  // namespace

namespace {

// A slot's pack ring is written through its first pages when its first peer arrives (so that
// the owner's first answers find them mapped) and is handed over empty, packing at its start.
TEST(SlotReuseTest, AFirstPeerFindsItsPackRingTouchedAndEmpty) {
    Network network(1, 256 * 1024, 64, 64, false);
    const Int32 index = network.addConnection(freshSocket(), 1);
    ASSERT_EQ(index, 0);
    Engine::Net::Connection& conn = network.connection(index);
    ASSERT_TRUE(conn.mPackBuffer);
    EXPECT_TRUE(conn.mPackTouched);
    EXPECT_EQ(conn.mPackBuffer->usedSize(), 0);
    EXPECT_FALSE(conn.mPackBuffer->hasError());
    const char bytes[] = "hello";
    ASSERT_TRUE(conn.mPackBuffer->startPack(sizeof(bytes)));
    conn.mPackBuffer->packData(bytes, sizeof(bytes));
    EXPECT_NE(conn.mPackBuffer->stopPack(), 0);
    EXPECT_EQ(conn.mPackBuffer->usedSize(),
              static_cast<Int32>(sizeof(bytes)) + Engine::Net::NetPacket::kLengthWidth);
    drainNewConnections(network);
    network.closeConnection(index, true);
}

}  // namespace
