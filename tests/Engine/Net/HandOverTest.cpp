// The server's hand-over to its owner's frame: connection events through a queue, the ready
// list of connections that received bytes, and the list of those whose lone keep-alive
// answers the server took off itself.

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

#include "Engine/Net/NetPacket.h"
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
// The first byte of a keep-alive answer in these tests.
constexpr std::uint8_t kAnswer = 0;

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
    void start(int maxClient, bool compress = true, bool answers = false) {
        mServer = std::make_unique<Server>(maxClient, kRing, kRing, kRing, false, compress);
        mServer->setCallback(&mEvents, &ServerEventQueue::onServerEvent);
        mServer->trackReadyClients();
        if (answers) mServer->trackKeepAliveAnswers(kAnswer);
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

    // Connects the peers in turn; their ids in that order (fewer when one failed).
    template <size_t N>
    std::vector<Int32> connectAll(RawSocket (&peers)[N]) {
        for (RawSocket& peer : peers)
            if (!peer.connect(mPort)) return {};
        std::vector<Int32> ids;
        for (const ServerEventQueue::Event& event : takeEvents(N))
            ids.push_back(event.connectionID);
        return ids;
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

TEST_F(HandOverTest, ConnectionListedAgainByItsOwnerIsHandedOutOnceWithoutNewBytes) {
    start(8);
    RawSocket peers[2];
    const std::vector<Int32> ids = connectAll(peers);
    ASSERT_EQ(2u, ids.size());
    const Int32 idA = ids[0];
    const Int32 idB = ids[1];
    const Bytes three{5, 0, 'o', 'n', 'e', 5, 0, 't', 'w', 'o', 7, 0, 't', 'h', 'r', 'e', 'e'};
    ASSERT_TRUE(peers[0].sendAll(three.data(), three.size()));
    const std::vector<Int32> listed = takeReadyUntil(idA);
    ASSERT_EQ(1, std::count(listed.begin(), listed.end(), idA));
    std::vector<Int32> ready;

    // The owner reads one frame a pass and lists the rest for the next pass.
    std::vector<std::string> read;
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        Int32 length = 0;
        char* data = mServer->recvData(idA, length);
        ASSERT_NE(nullptr, data);
        read.emplace_back(data, static_cast<size_t>(length));
        mServer->listReadyAgain(idA);
        mServer->listReadyAgain(idA);
        mServer->takeReadyClients(ready);
        EXPECT_EQ(std::vector<Int32>{idA}, ready) << "once, though asked twice";
    }
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), read);
    EXPECT_TRUE(readAll(idA).empty());

    // Unknown and closing connections are not listed.
    mServer->listReadyAgain(idA + 100);
    ASSERT_EQ(0, mServer->shutdownClient(idB));
    mServer->listReadyAgain(idB);
    mServer->takeReadyClients(ready);
    EXPECT_TRUE(ready.empty());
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

// Bytes written at the ring's tail as its socket reader writes them, wrapping at its end.
void putRaw(Engine::Net::NetPacket& ring, const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        Int32 room = 0;
        char* at = ring.getBuffer(room);
        ASSERT_NE(nullptr, at);
        const size_t n = std::min(bytes.size() - done, static_cast<size_t>(room));
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(done),
                  bytes.begin() + static_cast<std::ptrdiff_t>(done + n), at);
        ring.addBuffer(static_cast<Int32>(n));
        done += n;
    }
}

TEST(KeepAliveAnswerRing, OnlyARingOfWholeAnswersIsTakenOff) {
    struct Case {
        const char* name;
        Bytes bytes;
        Int32 taken;
    };
    const Case cases[] = {
        {"two answers", {3, 0, kAnswer, 3, 0, kAnswer}, 2},
        {"an answer with more bytes", {5, 0, kAnswer, 7, 8}, 1},
        {"an answer, then another frame", {3, 0, kAnswer, 3, 0, 9}, 0},
        {"another frame, then an answer", {3, 0, 9, 3, 0, kAnswer}, 0},
        {"an answer, then part of one", {3, 0, kAnswer, 3, 0}, 0},
        {"part of an answer", {3, 0}, 0},
        {"an empty frame", {2, 0}, 0},
        {"a length field below its width", {1, 0, kAnswer}, 0},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        // A 16-byte ring whose head sits 4 bytes before its end, so that the bytes wrap.
        Engine::Net::NetPacket ring(nullptr, 16);
        putRaw(ring, {12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        char wrap[16];
        ASSERT_NE(0, ring.havePacket(wrap));
        ASSERT_TRUE(ring.stopRead());
        putRaw(ring, c.bytes);
        EXPECT_EQ(c.taken, ring.dropFramesLeadingWith(kAnswer)) << c.name;
        EXPECT_EQ(c.taken > 0 ? 0 : static_cast<Int32>(c.bytes.size()), ring.usedSize()) << c.name;
    }
}

TEST_F(HandOverTest, LoneKeepAliveAnswersAreListedAsAnsweredNotReady) {
    start(8, true, true);
    RawSocket peers[2];
    const std::vector<Int32> ids = connectAll(peers);
    ASSERT_EQ(2u, ids.size());
    RawSocket& a = peers[0];
    RawSocket& b = peers[1];
    const Int32 idA = ids[0];
    const Int32 idB = ids[1];

    // Two answers in one write from a, one from b: each connection is handed out once.
    const Bytes two{3, 0, kAnswer, 3, 0, kAnswer};
    ASSERT_TRUE(a.sendAll(two.data(), two.size()));
    ASSERT_TRUE(b.sendFrame(Bytes{kAnswer}));
    std::vector<Int32> answered;
    std::vector<Int32> some;
    ASSERT_TRUE(waitUntil([&] {
        mServer->takeKeepAliveAnswers(some);
        answered.insert(answered.end(), some.begin(), some.end());
        return answered.size() >= 2;
    }));
    std::sort(answered.begin(), answered.end());
    EXPECT_EQ((std::vector<Int32>{idA, idB}), answered);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    mServer->takeKeepAliveAnswers(some);
    EXPECT_TRUE(some.empty()) << "nothing new answered";
    std::vector<Int32> ready{99};
    mServer->takeReadyClients(ready);
    EXPECT_TRUE(ready.empty());
    EXPECT_TRUE(readAll(idA).empty()) << "the answers were taken off";

    // After the take, the next answer lists the connection again.
    ASSERT_TRUE(a.sendFrame(Bytes{kAnswer}));
    ASSERT_TRUE(waitUntil([&] {
        mServer->takeKeepAliveAnswers(some);
        return some == std::vector<Int32>{idA};
    }));
}

TEST_F(HandOverTest, AnswersAmongOtherBytesAreReadInTheirPlace) {
    start(8, true, true);
    RawSocket a;
    ASSERT_TRUE(a.connect(mPort));
    const Int32 id = takeEvents(1).at(0).connectionID;
    // A message and an answer together, then an answer with the start of a message that
    // ends in a later write.
    const Bytes first{5, 0, 'o', 'n', 'e', 3, 0, kAnswer};
    ASSERT_TRUE(a.sendAll(first.data(), first.size()));
    takeReadyUntil(id);
    std::vector<std::string> read = readAll(id);
    const Bytes second{3, 0, kAnswer, 5, 0, 't'};
    ASSERT_TRUE(a.sendAll(second.data(), second.size()));
    takeReadyUntil(id);
    for (const std::string& frame : readAll(id)) read.push_back(frame);
    const Bytes rest{'w', 'o'};
    ASSERT_TRUE(a.sendAll(rest.data(), rest.size()));
    takeReadyUntil(id);
    for (const std::string& frame : readAll(id)) read.push_back(frame);
    const std::string answer(1, static_cast<char>(kAnswer));
    EXPECT_EQ((std::vector<std::string>{"one", answer, answer, "two"}), read);
    std::vector<Int32> answered{99};
    mServer->takeKeepAliveAnswers(answered);
    EXPECT_TRUE(answered.empty());
}

TEST_F(HandOverTest, SendsLeftToTheServerFollowWhatWasCommittedAndLeaveOpenFramesAlone) {
    start(8, false);
    RawSocket peers[2];
    const std::vector<Int32> ids = connectAll(peers);
    ASSERT_EQ(2u, ids.size());
    // The second peer only receives the ping.
    RawSocket& a = peers[0];
    const Int32 idA = ids[0];

    ASSERT_EQ(0, mServer->sendDataDirect(idA, "first", 5));
    ASSERT_EQ(0, mServer->packData(idA, "open", 4));
    const Int32 targets[] = {idA, ids[1] + 1000, ids[1]};
    ASSERT_EQ(0, mServer->sendDataToEachLater(targets, 3, "ping", 4));
    Bytes frame;
    ASSERT_TRUE(a.readFrame(frame));
    EXPECT_EQ(text("first"), frame);
    ASSERT_TRUE(a.readFrame(frame));
    EXPECT_EQ(text("ping"), frame);
    ASSERT_TRUE(peers[1].readFrame(frame));
    EXPECT_EQ(text("ping"), frame);
    // The open frame was left to its owner.
    ASSERT_EQ(0, mServer->sendData(idA));
    ASSERT_TRUE(a.readFrame(frame));
    EXPECT_EQ(text("open"), frame);

    EXPECT_EQ(-1, mServer->sendDataToEachLater(targets, 3, "x", 0));
    EXPECT_EQ(-1, mServer->sendDataToEachLater(targets, 0, "x", 1));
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

// The compression thread's wait for the owners' next commit, driven by hand on a server whose
// thread never started: a commit whose work the round has not taken ends the wait at once, and
// one made while the thread waits wakes it; a commit whose work was taken does not.
TEST(CommitWaitTest, OnlyCommitsTheRoundDidNotTakeEndTheWait) {
    using Clock = std::chrono::steady_clock;
    constexpr Engine::UInt64 kLongWaitMs = 10000;
    constexpr auto kAtOnce = std::chrono::milliseconds(kLongWaitMs / 2);
    Engine::Net::ServerImpl server(4, kRing, kRing, kRing, false, true);
    std::vector<Engine::Net::ServerImpl::SlotPair> pairs;
    const Int32 ids[] = {1};

    // Queued after the queue was taken: the count is short, so the wait ends at once.
    Engine::UInt64 seen = 0;
    EXPECT_FALSE(server.sendQueued(seen));
    ASSERT_EQ(0, server.sendDataToEachLater(ids, 1, "ping", 4));
    seen = server.takeCommitted(pairs);
    auto start = Clock::now();
    server.waitForCommit(seen, kLongWaitMs);
    EXPECT_LT(Clock::now() - start, kAtOnce);

    // Taken: the count covers it, and the wait lasts until its bound.
    EXPECT_TRUE(server.sendQueued(seen));
    EXPECT_EQ(seen, server.takeCommitted(pairs));
    constexpr Engine::UInt64 kShortWaitMs = 20;
    start = Clock::now();
    server.waitForCommit(seen, kShortWaitMs);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(kShortWaitMs));

    // A commit made while the thread waits wakes it.
    std::atomic<bool> waiting{false};
    std::atomic<bool> woken{false};
    std::thread waiter([&] {
        waiting = true;
        server.waitForCommit(seen, kLongWaitMs);
        woken = true;
    });
    const bool started = waitUntil([&] { return waiting.load(); }, 3000);
    // Long enough for the waiter to be waiting rather than about to.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Int32 queued = server.sendDataToEachLater(ids, 1, "ping", 4);
    const bool wokenAtOnce =
        waitUntil([&] { return woken.load(); }, static_cast<int>(kAtOnce.count()));
    waiter.join();
    EXPECT_TRUE(started);
    EXPECT_EQ(0, queued);
    EXPECT_TRUE(wokenAtOnce);
}

}  // namespace
