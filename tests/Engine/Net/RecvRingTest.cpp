#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "support/NetTestSupport.h"

namespace {

using Engine::Net::Server;
using NetTest::EventLog;
using NetTest::RawSocket;
using NetTest::StdoutCapture;
using Bytes = std::vector<std::uint8_t>;

// The world server's client rings: a 10,240-byte receive ring.
constexpr int kRecvRing = 10240;
constexpr int kOutRing = 204800;

class RecvRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        mServer = std::make_unique<Server>(4, kOutRing, kOutRing, kRecvRing, false, true);
        mServer->setCallback(&mEvents, EventLog::onServerEvent);
        ASSERT_TRUE(mServer->startService(0));
    }

    EventLog mEvents;
    std::unique_ptr<Server> mServer;
};

// A peer that sends 8 KB messages back to back fills the ring long before the owner reads
// them; it is slowed down, not cut, and every message arrives whole and in order.
TEST_F(RecvRingTest, FastSenderOfLargeMessagesIsServed) {
    constexpr int kMessages = 40;
    constexpr size_t kSize = 8192;
    RawSocket peer;
    ASSERT_TRUE(peer.connect(mServer->getListenPort()));
    const int id = mEvents.waitForEvent(Engine::Net::SE_Connected);
    ASSERT_GE(id, 0);
    std::thread sender([&] {
        for (int i = 0; i < kMessages; ++i) {
            Bytes payload(kSize, static_cast<std::uint8_t>(i));
            if (!peer.sendFrame(payload)) return;
        }
    });
    int received = 0;
    bool inOrder = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received < kMessages && std::chrono::steady_clock::now() < deadline &&
           mEvents.countFor(id, Engine::Net::SE_Disconnected) == 0) {
        Engine::Int32 length = 0;
        char* data = mServer->recvData(id, length);
        if (data == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        inOrder = inOrder && length == static_cast<Engine::Int32>(kSize) &&
                  static_cast<std::uint8_t>(data[0]) == received &&
                  static_cast<std::uint8_t>(data[kSize - 1]) == received;
        ++received;
        // A slow frame: the ring stays full most of the time.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sender.join();
    EXPECT_EQ(received, kMessages);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(mEvents.countFor(id, Engine::Net::SE_Disconnected), 0);
}

// A frame that can never be whole in the ring still ends its connection.
TEST_F(RecvRingTest, FrameLargerThanTheRingCloses) {
    StdoutCapture capture;
    RawSocket peer;
    ASSERT_TRUE(peer.connect(mServer->getListenPort()));
    const int id = mEvents.waitForEvent(Engine::Net::SE_Connected);
    ASSERT_GE(id, 0);
    peer.sendFrame(Bytes(kRecvRing + 100, 'x'));
    EXPECT_TRUE(peer.waitClosed(5000));
    EXPECT_GE(mEvents.waitForEvent(Engine::Net::SE_Disconnected, 1, 5000), 0);
    EXPECT_GE(StdoutCapture::occurrences(capture.finish(), "RecvBuffer is full, close connection"),
              1);
}

}  // namespace
