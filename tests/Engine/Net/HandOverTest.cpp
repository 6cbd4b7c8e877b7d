// The server's hand-over to its owner's frame: connection events through a queue, and the
// ready list of connections that received bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Network.h"
#include "Engine/Net/Server.h"
#include "Engine/Net/ServerEventQueue.h"
#include "Engine/Net/ServerImpl.h"
#include "support/NetTestSupport.h"

namespace {

using Engine::Int32;
using Engine::Net::Server;
using Engine::Net::ServerEventQueue;
using NetTest::RawSocket;
using NetTest::waitUntil;
using Bytes = std::vector<std::uint8_t>;

constexpr int kRing = 4096;

// Takes queued events until n of them have been taken (bounded); all taken, in order.
std::vector<ServerEventQueue::Event> takeEvents(ServerEventQueue& events, size_t n,
                                                int timeoutMs = 3000) {
    std::vector<ServerEventQueue::Event> all;
    std::vector<ServerEventQueue::Event> some;
    waitUntil(
        [&] {
            events.take(some);
            all.insert(all.end(), some.begin(), some.end());
            return all.size() >= n;
        },
        timeoutMs);
    return all;
}

class HandOverTest : public ::testing::Test {
protected:
    void start(int maxClient, bool compress = true) {
        mServer = std::make_unique<Server>(maxClient, kRing, kRing, kRing, false, compress);
        mServer->setCallback(&mEvents, &ServerEventQueue::onServerEvent);
        mServer->trackReadyClients();
        ASSERT_TRUE(mServer->startService(0));
        mPort = mServer->getListenPort();
    }

    std::vector<ServerEventQueue::Event> takeEvents(size_t n, int timeoutMs = 3000) {
        return ::takeEvents(mEvents, n, timeoutMs);
    }

    // Ready ids taken until one of them is id (bounded); every id taken meanwhile.
    std::vector<Int32> takeReadyUntil(Int32 id, int timeoutMs = 3000) {
        std::vector<Int32> all;
        std::vector<Int32> some;
        waitUntil(
            [&] {
                mServer->takeReadyClients(some);
                all.insert(all.end(), some.begin(), some.end());
                return std::find(all.begin(), all.end(), id) != all.end();
            },
            timeoutMs);
        return all;
    }

    // Reads every whole frame the connection holds.
    std::vector<std::string> readAll(Int32 id) {
        std::vector<std::string> frames;
        Int32 length = 0;
        while (char* data = mServer->recvData(id, length))
            frames.emplace_back(data, static_cast<size_t>(length));
        return frames;
    }

    static Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

    ServerEventQueue mEvents;  // before the server: its destructor still reports closes
    std::unique_ptr<Server> mServer;
    std::uint16_t mPort = 0;
};

TEST_F(HandOverTest, EachArrivalIsListedOnceAndOneDuringAReadIsListedAgain) {
    start(8);
    RawSocket a;
    RawSocket b;
    ASSERT_TRUE(a.connect(mPort));
    ASSERT_TRUE(b.connect(mPort));
    const auto connected = takeEvents(2);
    ASSERT_EQ(2u, connected.size());
    const Int32 idA = connected[0].connectionID;

    // Two frames in one write, so that they arrive together.
    const Bytes both{5, 0, 'o', 'n', 'e', 5, 0, 't', 'w', 'o'};
    ASSERT_TRUE(a.sendAll(both.data(), both.size()));
    const std::vector<Int32> first = takeReadyUntil(idA);
    EXPECT_EQ(1, std::count(first.begin(), first.end(), idA));
    // Nothing new arrived: the id is not handed out twice, and the silent b never.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::vector<Int32> none;
    mServer->takeReadyClients(none);
    EXPECT_TRUE(none.empty());

    // The frame took the list and has not read yet when the next frame arrives.
    ASSERT_TRUE(a.sendFrame(text("three")));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::vector<std::string> read = readAll(idA);
    const std::vector<Int32> again = takeReadyUntil(idA);
    EXPECT_EQ(std::vector<Int32>{idA}, again) << "an arrival after the take is listed again";
    for (const std::string& frame : readAll(idA)) read.push_back(frame);
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), read);
}

TEST_F(HandOverTest, OwnerReadingOnlyListedConnectionsLosesNoFrame) {
    start(8);
    RawSocket talker;
    ASSERT_TRUE(talker.connect(mPort));
    const Int32 id = takeEvents(1).at(0).connectionID;
    constexpr int kFrames = 3000;
    std::thread sender([&] {
        for (int i = 0; i < kFrames; ++i) {
            const std::string body = std::to_string(i);
            if (!talker.sendFrame(text(body))) return;
            // Bursts and pauses, so that arrivals land both between and during reads.
            if (i % 97 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::vector<std::string> received;
    std::vector<Int32> ready;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (static_cast<int>(received.size()) < kFrames &&
           std::chrono::steady_clock::now() < deadline) {
        mServer->takeReadyClients(ready);
        for (const Int32 readyID : ready) {
            ASSERT_EQ(id, readyID);
            for (const std::string& frame : readAll(readyID)) received.push_back(frame);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    sender.join();
    ASSERT_EQ(kFrames, static_cast<int>(received.size()));
    for (int i = 0; i < kFrames; ++i) ASSERT_EQ(std::to_string(i), received[i]) << i;
}

TEST_F(HandOverTest, ClosedConnectionLeavesTheReadyList) {
    start(8);
    RawSocket a;
    ASSERT_TRUE(a.connect(mPort));
    const Int32 idA = takeEvents(1).at(0).connectionID;
    // Bytes, then the close: the connection was listed, then closed before the frame took
    // the list.
    ASSERT_TRUE(a.sendFrame(text("last words")));
    a.close();
    const auto closed = takeEvents(1);
    ASSERT_EQ(1u, closed.size());
    EXPECT_EQ(idA, closed[0].connectionID);
    EXPECT_EQ(Engine::Net::SE_Disconnected, closed[0].event);

    // The same for a connection the owner closes, while a new peer takes a slot.
    RawSocket b;
    ASSERT_TRUE(b.connect(mPort));
    const Int32 idB = takeEvents(1).at(0).connectionID;
    ASSERT_TRUE(b.sendFrame(text("x")));
    const std::vector<Int32> listed = takeReadyUntil(idB);
    ASSERT_EQ(1, std::count(listed.begin(), listed.end(), idB));
    ASSERT_TRUE(b.sendFrame(text("y")));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(0, mServer->shutdownClient(idB));
    RawSocket c;
    ASSERT_TRUE(c.connect(mPort));
    const auto later = takeEvents(2);
    ASSERT_EQ(2u, later.size());
    std::vector<Int32> ready;
    mServer->takeReadyClients(ready);
    EXPECT_EQ(0, std::count(ready.begin(), ready.end(), idA));
    EXPECT_EQ(0, std::count(ready.begin(), ready.end(), idB));
    EXPECT_TRUE(ready.empty()) << "the silent newcomer is not listed either";
}

TEST_F(HandOverTest, OneTalkerAmongFiveThousandIdleConnectionsIsTheOnlyOneListed) {
    constexpr int kIdle = 5000;
    start(kIdle + 8);
    std::vector<RawSocket> idle(kIdle);
    for (RawSocket& socket : idle) ASSERT_TRUE(socket.connect(mPort));
    RawSocket talker;
    ASSERT_TRUE(talker.connect(mPort));
    const auto connected = takeEvents(kIdle + 1, 60000);
    ASSERT_EQ(static_cast<size_t>(kIdle + 1), connected.size());
    const Int32 talkerID = connected.back().connectionID;
    std::vector<Int32> ready;
    mServer->takeReadyClients(ready);
    EXPECT_TRUE(ready.empty());

    ASSERT_TRUE(talker.sendFrame(text("hello")));
    ASSERT_TRUE(waitUntil(
        [&] {
            mServer->takeReadyClients(ready);
            return !ready.empty();
        },
        10000));
    EXPECT_EQ(std::vector<Int32>{talkerID}, ready);
    EXPECT_EQ(std::vector<std::string>{"hello"}, readAll(talkerID));
}

TEST_F(HandOverTest, EventsReachTheQueueInOrderWhileTheFrameHoldsItsLock) {
    start(8);
    RawSocket served;
    ASSERT_TRUE(served.connect(mPort));
    const Int32 servedID = takeEvents(1).at(0).connectionID;

    // The frame: holds its own lock throughout, as a world frame does.
    std::mutex frameLock;
    std::unique_lock<std::mutex> frame(frameLock);
    RawSocket a;
    ASSERT_TRUE(a.connect(mPort));
    ASSERT_TRUE(waitUntil([&] { return mEvents.size() == 1; }));
    a.close();
    ASSERT_TRUE(waitUntil([&] { return mEvents.size() == 2; }));
    RawSocket b;
    ASSERT_TRUE(b.connect(mPort));
    ASSERT_TRUE(waitUntil([&] { return mEvents.size() == 3; }));
    // Output still flows while the frame runs.
    ASSERT_EQ(0, mServer->sendDataDirect(servedID, "ping", 4));
    Bytes reply;
    EXPECT_TRUE(served.readFrame(reply));
    frame.unlock();

    const auto events = takeEvents(3);
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(Engine::Net::SE_Connected, events[0].event);
    EXPECT_EQ(servedID + 1, events[0].connectionID);
    EXPECT_EQ(Engine::Net::SE_Disconnected, events[1].event);
    EXPECT_EQ(servedID + 1, events[1].connectionID);
    EXPECT_EQ(Engine::Net::SE_Connected, events[2].event);
    EXPECT_EQ(servedID + 2, events[2].connectionID);
}

TEST_F(HandOverTest, WithoutTrackingNothingIsListed) {
    mServer = std::make_unique<Server>(4, kRing, kRing, kRing, false, true);
    mServer->setCallback(&mEvents, &ServerEventQueue::onServerEvent);
    ASSERT_TRUE(mServer->startService(0));
    RawSocket a;
    ASSERT_TRUE(a.connect(mServer->getListenPort()));
    const Int32 id = takeEvents(1).at(0).connectionID;
    ASSERT_TRUE(a.sendFrame(text("x")));
    std::string got;
    ASSERT_TRUE(waitUntil([&] {
        Int32 length = 0;
        char* data = mServer->recvData(id, length);
        if (data != nullptr) got.assign(data, static_cast<size_t>(length));
        return data != nullptr;
    }));
    EXPECT_EQ("x", got);
    std::vector<Int32> ready{99};
    mServer->takeReadyClients(ready);
    EXPECT_TRUE(ready.empty());
}

// Closing a socket waits for the work thread's batch of events. The owner's sends to the
// other connections go on meanwhile: the closing connection leaves the list first, and the
// list is not held while its socket is closed.
TEST(ServerCloseTest, SendsToOtherConnectionsDoNotWaitForAClose) {
    ServerEventQueue events;
    Engine::Net::ServerImpl server(4, kRing, kRing, kRing, false, true);
    server.setCallback(&events, &ServerEventQueue::onServerEvent);
    ASSERT_TRUE(server.startService(0));
    RawSocket leaving;
    RawSocket staying;
    ASSERT_TRUE(leaving.connect(server.getListenPort()));
    ASSERT_TRUE(staying.connect(server.getListenPort()));
    std::vector<ServerEventQueue::Event> all = takeEvents(events, 2);
    ASSERT_EQ(2u, all.size());
    const Int32 leavingID = all[0].connectionID;
    const Int32 stayingID = all[1].connectionID;

    Engine::Mutex& batch = server.network().workMutex();
    batch.lock();
    ASSERT_EQ(0, server.shutdownClient(leavingID));
    // Long enough for the compression thread to reach the close and wait for the batch.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        (void)server.sendDataDirect(stayingID, "hello", 5);
        sent = true;
    });
    const bool sentDuringBatch = waitUntil([&] { return sent.load(); }, 2000);
    batch.unlock();
    sender.join();
    EXPECT_TRUE(sentDuringBatch);

    // Once the batch is over the close is reported and the message goes out.
    all = takeEvents(events, 1);
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(leavingID, all[0].connectionID);
    EXPECT_EQ(Engine::Net::SE_Disconnected, all[0].event);
    EXPECT_TRUE(leaving.waitClosed());
    std::vector<std::uint8_t> frame;
    EXPECT_TRUE(staying.readFrame(frame));
}

}  // namespace
