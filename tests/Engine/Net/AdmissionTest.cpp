/*
 * Tests who may connect to the network server and how long a connection may stay, using real
 * sockets on the loopback network. Server events are collected in an EventLog through a callback,
 * and the tests wait on that log because connections are handled on other threads. Some tests also
 * capture standard output to count the lines logged. They cover the list of allowed peers, the
 * bound on unsent bytes, a burst of connects and the listening address.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Client.h"
#include "Engine/Net/ListenThread.h"
#include "Engine/Net/Server.h"
#include "support/LoopbackPeer.h"
#include "support/NetTestSupport.h"

namespace {

using Engine::Net::Client;
using Engine::Net::Server;
using NetTest::EventLog;
using NetTest::StdoutCapture;
using NetTest::waitUntil;

// Ring size in bytes given to the servers and to the client in these tests.
constexpr int kRing = 70000;

// A compressing server on an ephemeral loopback port whose events are recorded.
class AdmissionTest : public ::testing::Test {
protected:
    // Sets the callback and the allow list before the service starts, so that they already apply
    // to the first connection. A null list means setAllowedPeers is not called at all, which
    // differs from an empty list: that one admits nobody.
    std::unique_ptr<Server> startServer(int maxClient,
                                        const std::vector<std::string>* allowed = nullptr) {
        auto server = std::make_unique<Server>(maxClient, kRing, kRing, kRing, false, true);
        server->setCallback(&mEvents, EventLog::onServerEvent);
        if (allowed) server->setAllowedPeers(*allowed);
        // Port 0 lets the system pick a free port, which is read back below. EXPECT is used
        // because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(server->startService(0));
        mPort = server->getListenPort();
        return server;
    }

    // As a fixture member it outlives the server a test holds in a local variable, so events
    // raised while the server shuts down still have somewhere to go.
    EventLog mEvents;
    int mPort = 0;
};

TEST_F(AdmissionTest, RefusedAddressesNeverTakeASlot) {
    const std::vector<std::string> allowed = {"127.0.0.2"};
    StdoutCapture capture;
    auto server = startServer(1, &allowed);
    // The counter is static and may already hold refusals from elsewhere in the process, so the
    // test compares against this starting value.
    const Engine::UInt64 before = Engine::Net::ListenThread::peerRefusals();

    // Peers outside the list keep connecting while the allowed one comes in; with one slot
    // only, any of them holding it for a moment would turn the allowed peer away.
    constexpr int kRefused = 60;
    // Counted on the crowd thread. A connect that fails outright is not counted, so the check for
    // 60 would then fail.
    std::atomic<int> refusedClosed{0};
    std::thread crowd([&] {
        for (int i = 0; i < kRefused; ++i) {
            const int fd = LoopbackPeer::connectFrom("127.0.0.1", mPort);
            if (fd < 0) continue;
            if (LoopbackPeer::waitClosed(fd, 3000)) ++refusedClosed;
            ::close(fd);
        }
    });
    // Gives the crowd a head start, so the allowed peer arrives while refusals are under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int allowedFd = LoopbackPeer::connectFrom("127.0.0.2", mPort);
    // Joined before the first ASSERT, since leaving the test with a thread still joinable would
    // end the whole program.
    crowd.join();
    ASSERT_GE(allowedFd, 0);

    const int id = mEvents.waitForEvent(Engine::Net::SE_Connected);
    ASSERT_GT(id, 0);
    EXPECT_STREQ(server->getClientIP(id), "127.0.0.2");
    EXPECT_EQ(refusedClosed.load(), kRefused);
    // Polled, because a peer may see its connection closed a moment before the counter has been
    // raised.
    EXPECT_TRUE(
        waitUntil([&] { return Engine::Net::ListenThread::peerRefusals() == before + kRefused; }));
    EXPECT_FALSE(LoopbackPeer::waitClosed(allowedFd, 200)) << "the allowed peer was closed";
    EXPECT_EQ(mEvents.count(Engine::Net::SE_Connected), 1);
    ::close(allowedFd);
    // Stops the server before the log is read, so that lines written during shutdown are in the
    // captured text too.
    server.reset();

    // One line for the refused address, naming it, however often it came.
    const std::string log = capture.finish();
    EXPECT_EQ(StdoutCapture::occurrences(log, "not an allowed peer"), 1) << log;
    EXPECT_EQ(StdoutCapture::occurrences(log, "Refused connection from 127.0.0.1 to port"), 1);
    // Sixty refused peers against a single slot: one line about the connection limit would mean
    // that a peer got as far as the slot check.
    EXPECT_EQ(StdoutCapture::occurrences(log, "Max connection"), 0);
}

TEST_F(AdmissionTest, AllowListEntries) {
    struct Case {
        std::vector<std::string> allowed;
        bool wellFormed;
        bool admitsLoopback;
    };
    // A host name and an octet of 256 are both bad entries and make setAllowedPeers return false,
    // yet good entries beside them still count. With no good entry left nobody is admitted, just
    // as with an empty list, which itself is well formed.
    const Case cases[] = {
        {{"127.0.0.1"}, true, true},
        {{"10.1.2.3", "127.0.0.1"}, true, true},
        // A bad entry is skipped, never read as "everybody".
        {{"localhost", "127.0.0.1"}, false, true},
        {{"127.0.0.256"}, false, false},
        {{}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allowed.size() << " entries, first "
                                        << (c.allowed.empty() ? "-" : c.allowed[0]));
        // Declared before the server and so destroyed after it, as the server's callback points
        // here.
        EventLog events;
        Server server(4, kRing, kRing, kRing, false, true);
        server.setCallback(&events, EventLog::onServerEvent);
        EXPECT_EQ(server.setAllowedPeers(c.allowed), c.wellFormed);
        ASSERT_TRUE(server.startService(0));
        const int fd = LoopbackPeer::connectFrom("127.0.0.1", server.getListenPort());
        ASSERT_GE(fd, 0);
        if (c.admitsLoopback) {
            EXPECT_GT(events.waitForEvent(Engine::Net::SE_Connected), 0);
        } else {
            // The server accepts the connection first and then closes it, so a refused peer sees
            // its connect succeed and then the end of the stream, without any connected event.
            EXPECT_TRUE(LoopbackPeer::waitClosed(fd, 3000));
            EXPECT_EQ(events.count(Engine::Net::SE_Connected), 0);
        }
        ::close(fd);
    }
}

TEST_F(AdmissionTest, PeerThatNeverReadsIsClosedPastTheBoundWhileOthersAreServed) {
    auto server = startServer(4);
    constexpr int kBound = 64 * 1024;
    server->setMaxUnsentBytes(kBound);

    // The silent peer keeps its receive window small and never reads.
    const int silentFd = LoopbackPeer::connectFrom("127.0.0.1", mPort, 4096);
    ASSERT_GE(silentFd, 0);
    // Waits for this connection before the reader connects, so that the first connected event
    // belongs to the silent peer and the second to the reader.
    const int silent = mEvents.waitForEvent(Engine::Net::SE_Connected, 1);
    ASSERT_GT(silent, 0);
    EventLog readerEvents;
    Client reader(kRing, kRing, true);
    reader.setCallback(&readerEvents, EventLog::onClientEvent);
    ASSERT_TRUE(reader.connectTo("127.0.0.1", static_cast<Engine::UInt16>(mPort)));
    const int readerId = mEvents.waitForEvent(Engine::Net::SE_Connected, 2);
    ASSERT_GT(readerId, 0);

    // Frames that do not compress, so that the bytes waiting are about what was sent.
    std::mt19937 random(7);
    std::string block(1000, '\0');
    for (char& c : block) c = static_cast<char>(random());

    // Failures inside the capture would be captured too: the loop only records.
    StdoutCapture capture;
    constexpr int kMaxFrames = 20000;  // 20 MB: far past the bound and any socket buffers
    int refusedAt = -1;
    int readerFrames = 0;
    int readerRefused = 0;
    // Sends until the server refuses a frame for the silent peer. Each hundredth round also sends
    // to the reader, to show that one blocked connection does not hold up another.
    for (int i = 0; i < kMaxFrames && refusedAt < 0; ++i) {
        if (server->sendDataDirect(silent, block.data(), static_cast<int>(block.size())) != 0)
            refusedAt = i;
        if (i % 100 == 0) {
            if (server->sendDataDirect(readerId, "ping", 4) == 0)
                ++readerFrames;
            else
                ++readerRefused;
        }
        // Short pauses leave the server's own threads time to send and to notice the backlog.
        if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int closedId = mEvents.waitForEvent(Engine::Net::SE_Disconnected);
    const std::string log = capture.finish();
    EXPECT_EQ(readerRefused, 0);
    // 65536 / 1000 gives 65, so a refusal before 65 frames went through came below the bound. If
    // no frame was refused, refusedAt is still -1 and fails here as well.
    ASSERT_GE(refusedAt, kBound / static_cast<int>(block.size()))
        << "closed below the bound; log:\n"
        << log;
    EXPECT_EQ(closedId, silent);
    EXPECT_TRUE(LoopbackPeer::waitClosed(silentFd, 3000));
    ::close(silentFd);

    // The reader got every frame, before and after.
    ASSERT_EQ(server->sendDataDirect(readerId, "last", 4), 0);
    ++readerFrames;
    int got = 0;
    std::string last;
    // Frames arrive over time, so each poll drains what is there and got adds up across polls.
    // Each frame is copied before the next recvData call.
    EXPECT_TRUE(waitUntil(
        [&] {
            Engine::Int32 length = 0;
            while (char* data = reader.recvData(length)) {
                ++got;
                last.assign(data, static_cast<size_t>(length));
            }
            return got == readerFrames;
        },
        5000));
    EXPECT_EQ(last, "last");
    EXPECT_EQ(readerEvents.count(Engine::Net::CE_Disconnected), 0);

    // The closing is logged once, naming the connection, its address and the bound, however many
    // frames were waiting.
    const std::string line = "Connection " + std::to_string(silent) + " from 127.0.0.1 has ";
    EXPECT_EQ(StdoutCapture::occurrences(log, line), 1) << log;
    EXPECT_EQ(StdoutCapture::occurrences(log, "more than " + std::to_string(kBound)), 1);
}

TEST_F(AdmissionTest, BurstOfConnectsAllCompleteWithoutARetry) {
    constexpr int kBurst = 200;
    // Eight slots more than the burst needs, so the connection limit cannot be what turns a peer
    // away.
    auto server = startServer(kBurst + 8);
    std::vector<int> fds;
    for (int i = 0; i < kBurst; ++i) {
        const int fd = LoopbackPeer::connectFrom("127.0.0.1", mPort, 0, false);
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
    }
    EXPECT_EQ(mEvents.waitForEvent(Engine::Net::SE_Connected, kBurst, 10000) > 0, true)
        << mEvents.count(Engine::Net::SE_Connected) << " of " << kBurst << " connected";
    // A handshake that the listen queue dropped is sent again by the kernel.
    int retried = 0;
    // A repeated handshake would still end in a connection, so the event count alone cannot reveal
    // it; the retransmission count of each socket is checked as well.
    for (int fd : fds) {
        if (LoopbackPeer::retransmissions(fd) != 0) ++retried;
        ::close(fd);
    }
    EXPECT_EQ(retried, 0);
}

}  // namespace

namespace {

// A blocking connect to address:port: true when the handshake completes.
bool canConnect(const char* address, int port) {
    // Uses a plain socket so that the answer depends on the listening address alone. It says
    // nothing about whether the server keeps the connection afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &peer.sin_addr);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    ::close(fd);
    return ok;
}

TEST(BindAddress, ListensOnTheGivenAddressOnly) {
    StdoutCapture capture;
    Server server(2, kRing, kRing, kRing, false, true);
    // Something other than a numeric address is refused, and a valid one can still be set
    // afterwards. Both calls come before startService, which opens the listening socket.
    EXPECT_FALSE(server.setBindAddress("loopback"));
    ASSERT_TRUE(server.setBindAddress("127.0.0.2"));
    ASSERT_TRUE(server.startService(0));
    const int port = server.getListenPort();
    EXPECT_TRUE(canConnect("127.0.0.2", port));
    EXPECT_FALSE(canConnect("127.0.0.1", port));
}

// Without setBindAddress the server listens on every local address, so the same port answers on
// both.
TEST(BindAddress, EveryAddressWithoutACall) {
    Server server(2, kRing, kRing, kRing, false, true);
    ASSERT_TRUE(server.startService(0));
    const int port = server.getListenPort();
    EXPECT_TRUE(canConnect("127.0.0.1", port));
    EXPECT_TRUE(canConnect("127.0.0.2", port));
}

}  // namespace
