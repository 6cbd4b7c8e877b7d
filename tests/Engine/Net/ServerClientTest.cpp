#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Compress.h"
#include "Engine/Net/Client.h"
#include "Engine/Net/ListenThread.h"
#include "Engine/Net/Server.h"
#include "support/LocalPort.h"
#include "support/NetTestSupport.h"
#include "support/ReferenceLzw.h"
#include "support/ScratchDir.h"

namespace {

using Engine::Net::Client;
using Engine::Net::Server;
using NetTest::EventLog;
using NetTest::RawSocket;
using NetTest::StdoutCapture;
using NetTest::waitUntil;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kLoopback = "127.0.0.1";
// Rings large enough for the largest frame of either direction.
constexpr int kRing = 70000;

class LoopbackTest : public ::testing::Test {
protected:
    std::unique_ptr<Server> makeServer(int maxClient, bool compress = true, int recvSize = kRing,
                                       int compressHelpers = -1, bool queued = false) {
        auto server = std::make_unique<Server>(maxClient, kRing, kRing, recvSize, false, compress);
        if (compressHelpers >= 0) server->setCompressHelpers(compressHelpers);
        if (queued) server->queueCommits();
        server->setCallback(&mServerEvents, EventLog::onServerEvent);
        EXPECT_TRUE(server->startService(0));
        mPort = server->getListenPort();
        EXPECT_NE(mPort, 0);
        return server;
    }

    std::unique_ptr<Client> connectClient(EventLog* events = nullptr, bool compress = true) {
        auto client = std::make_unique<Client>(kRing, kRing, compress);
        if (events) client->setCallback(events, EventLog::onClientEvent);
        EXPECT_TRUE(client->connectTo(kLoopback, mPort));
        return client;
    }

    // The id of the n-th connection the server has taken over.
    int waitConnected(int n) { return mServerEvents.waitForEvent(Engine::Net::SE_Connected, n); }

    static bool clientReceive(Client& client, std::string& out, int timeoutMs = 3000) {
        return waitUntil(
            [&] {
                Engine::Int32 length = 0;
                char* data = client.recvData(length);
                if (data == nullptr) return false;
                out.assign(data, static_cast<size_t>(length));
                return true;
            },
            timeoutMs);
    }

    static bool serverReceive(Server& server, int id, std::string& out, int timeoutMs = 3000) {
        return waitUntil(
            [&] {
                Engine::Int32 length = 0;
                char* data = server.recvData(id, length);
                if (data == nullptr) return false;
                out.assign(data, static_cast<size_t>(length));
                return true;
            },
            timeoutMs);
    }

    EventLog mServerEvents;
    std::uint16_t mPort = 0;
};

std::string message(int i) {
    std::string text = "message " + std::to_string(i) + ":";
    text.append(static_cast<size_t>(i % 300), static_cast<char>('a' + i % 26));
    return text;
}

TEST_F(LoopbackTest, EchoThroughServerAndClientWithCompression) {
    auto server = makeServer(8);
    EventLog clientEvents;
    auto client = connectClient(&clientEvents);
    EXPECT_EQ(clientEvents.count(Engine::Net::CE_Connected), 1);
    const int id = waitConnected(1);
    ASSERT_GT(id, 0);
    EXPECT_STREQ(server->getClientIP(id), "127.0.0.1");
    EXPECT_EQ(server->getClientPort(id), mPort);
    // The peer's own port is the one the client's socket is bound to.
    const std::vector<std::uint16_t> clientPorts = localPortsConnectedTo(mPort);
    ASSERT_EQ(clientPorts.size(), 1u);
    EXPECT_EQ(server->getClientPeerPort(id), clientPorts[0]);
    EXPECT_NE(server->getClientPeerPort(id), mPort);
    EXPECT_EQ(server->getClientPeerPort(id + 1000), 0);

    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        const std::string sent = message(i);
        ASSERT_TRUE(client->sendData(sent.data(), static_cast<int>(sent.size())));
        std::string atServer;
        ASSERT_TRUE(serverReceive(*server, id, atServer));
        ASSERT_EQ(atServer, sent);
        ASSERT_EQ(server->sendDataDirect(id, atServer.data(), static_cast<int>(atServer.size())),
                  0);
        std::string back;
        ASSERT_TRUE(clientReceive(*client, back));
        ASSERT_EQ(back, sent);
    }
    double plain = 0, coded = 0;
    server->GetDataLength(plain, coded);
    EXPECT_GT(plain, coded);
    EXPECT_GT(coded, 0);
}

// Frames a client packs while its earlier frames still wait to be sent leave with them; a
// frame after the ring went out asks to be sent again. Bursts and lone frames in turn all
// arrive, in order.
TEST_F(LoopbackTest, ClientBurstsAndLoneFramesAllArriveInOrder) {
    auto server = makeServer(8);
    auto client = connectClient();
    const int id = waitConnected(1);
    ASSERT_GT(id, 0);
    int next = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const int burst = round % 2 == 0 ? 200 : 1;
        for (int i = 0; i < burst; ++i) {
            const std::string sent = "frame " + std::to_string(next + i);
            ASSERT_TRUE(client->sendData(sent.data(), static_cast<int>(sent.size())));
        }
        for (int i = 0; i < burst; ++i, ++next) {
            std::string atServer;
            ASSERT_TRUE(serverReceive(*server, id, atServer));
            ASSERT_EQ(atServer, "frame " + std::to_string(next));
        }
    }
}

TEST_F(LoopbackTest, PlainServerSendsUncodedFrames) {
    auto server = makeServer(4, false);
    RawSocket peer;
    ASSERT_TRUE(peer.connect(mPort));
    const int id = waitConnected(1);
    ASSERT_GT(id, 0);
    ASSERT_EQ(server->packData(id, "abc", 3), 0);
    ASSERT_EQ(server->packData(id, "de", 2), 0);
    ASSERT_EQ(server->sendData(id), 0);
    Bytes payload;
    ASSERT_TRUE(peer.readFrame(payload));
    EXPECT_EQ(std::string(payload.begin(), payload.end()), "abcde");
}

// What goes over the wire is exactly the reference coder's stream, frame by frame, on one
// connection through several dictionary rebuilds.
TEST_F(LoopbackTest, CompressedFramesMatchTheReferenceCoderOnTheWire) {
    auto server = makeServer(4);
    RawSocket peer;
    ASSERT_TRUE(peer.connect(mPort));
    const int id = waitConnected(1);
    ASSERT_GT(id, 0);

    RefLzw::Coder encoder;
    RefLzw::Coder decoder;
    std::uint32_t state = 12345;
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        Bytes frame(1 + (i * 37) % 3000);
        for (auto& byte : frame) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>((i % 3 == 0) ? (state >> 16) : (state >> 29));
        }
        ASSERT_EQ(server->sendDataDirect(id, frame.data(), static_cast<int>(frame.size())), 0);
        Bytes wire;
        ASSERT_TRUE(peer.readFrame(wire));
        ASSERT_EQ(wire, encoder.encode(frame));
        auto decoded = decoder.decode(wire);
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(*decoded, frame);
    }
    EXPECT_GE(encoder.rebuilds(), 3);
}

TEST_F(LoopbackTest, IdsAreNeverReused) {
    auto server = makeServer(8);
    auto first = connectClient();
    const int n = waitConnected(1);
    auto second = connectClient();
    ASSERT_EQ(waitConnected(2), n + 1);
    first.reset();
    ASSERT_EQ(mServerEvents.waitForEvent(Engine::Net::SE_Disconnected), n);
    auto third = connectClient();
    EXPECT_EQ(waitConnected(3), n + 2);
    // The closed id is gone for good.
    EXPECT_EQ(server->sendDataDirect(n, "x", 1), -1);
    EXPECT_EQ(server->shutdownClient(n), -1);
    Engine::Int32 length = 7;
    EXPECT_EQ(server->recvData(n, length), nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(LoopbackTest, PackLimitsAndForcedFlushKeepOrder) {
    auto server = makeServer(4);
    auto client = connectClient();
    const int id = waitConnected(1);
    ASSERT_GT(id, 0);

    std::string big(Server::kMaxPackData, 'x');
    std::string tooBig(Server::kMaxPackData + 1, 'y');
    StdoutCapture capture;
    EXPECT_EQ(server->packData(id, tooBig.data(), static_cast<int>(tooBig.size())), -1);
    EXPECT_EQ(server->packData(id, "", 0), 0);
    EXPECT_EQ(server->sendData(id), 0);  // nothing packed: nothing sent

    // 20,000 + 20,000 bytes do not fit one frame: the first goes out on its own.
    std::string a(20000, 'a'), b(20000, 'b');
    EXPECT_EQ(server->packData(id, a.data(), static_cast<int>(a.size())), 0);
    EXPECT_EQ(server->packData(id, b.data(), static_cast<int>(b.size())), 0);
    EXPECT_EQ(server->sendData(id), 0);
    // The largest message passes the limit with the frame's length field and reserve even in
    // an empty frame: the line is logged, and the empty frame is not sent ahead.
    EXPECT_EQ(server->sendDataDirect(id, big.data(), static_cast<int>(big.size())), 0);
    // An empty direct send packs nothing and commits what is open.
    EXPECT_EQ(server->packData(id, "tail", 4), 0);
    EXPECT_EQ(server->sendDataDirect(id, "", 0), 0);
    std::string log = capture.finish();
    EXPECT_EQ(StdoutCapture::occurrences(log, "Too large(32752 bytes) data to pack."), 1);
    EXPECT_EQ(StdoutCapture::occurrences(log, "PackBuffer full, force send data..."), 2);

    std::string got;
    ASSERT_TRUE(clientReceive(*client, got));
    EXPECT_EQ(got, a);
    ASSERT_TRUE(clientReceive(*client, got));
    EXPECT_EQ(got, b);
    ASSERT_TRUE(clientReceive(*client, got));
    EXPECT_EQ(got, big);
    ASSERT_TRUE(clientReceive(*client, got));
    EXPECT_EQ(got, "tail");
}

TEST_F(LoopbackTest, ClientFrameLimit) {
    auto server = makeServer(4);
    EventLog clientEvents;
    auto client = connectClient(&clientEvents);
    const int id = waitConnected(1);
    ASSERT_GT(id, 0);

    EXPECT_FALSE(client->sendData("x", 0));
    std::string largest(Client::kMaxMessage, 'L');
    ASSERT_TRUE(client->sendData(largest.data(), static_cast<int>(largest.size())));
    std::string got;
    ASSERT_TRUE(serverReceive(*server, id, got));
    EXPECT_EQ(got.size(), largest.size());
    EXPECT_EQ(got, largest);

    std::string over(Client::kMaxMessage + 1, 'O');
    StdoutCapture capture;
    EXPECT_FALSE(client->sendData(over.data(), static_cast<int>(over.size())));
    EXPECT_EQ(
        StdoutCapture::occurrences(capture.finish(), "Stop packing data failed, close connection."),
        1);
    // The link is closing: the next call closes it with exactly one event.
    Engine::Int32 length = 0;
    EXPECT_EQ(client->recvData(length), nullptr);
    EXPECT_FALSE(client->isConnected());
    EXPECT_EQ(client->recvData(length), nullptr);
    EXPECT_EQ(clientEvents.count(Engine::Net::CE_Disconnected), 1);
    EXPECT_EQ(mServerEvents.waitForEvent(Engine::Net::SE_Disconnected), id);
}

TEST_F(LoopbackTest, ClientOperationsWhenNotConnected) {
    auto server = makeServer(4);
    EventLog clientEvents;
    auto client = connectClient(&clientEvents);
    EXPECT_FALSE(client->connectTo(kLoopback, mPort));  // already connected: kept
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->shutdown(), 0);
    EXPECT_EQ(client->shutdown(), -1);
    EXPECT_FALSE(client->sendData("x", 1));
    Engine::Int32 length = 3;
    EXPECT_EQ(client->recvData(length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(clientEvents.count(Engine::Net::CE_Connected), 1);
    EXPECT_EQ(clientEvents.count(Engine::Net::CE_Disconnected), 1);
}

TEST_F(LoopbackTest, ServerClosingTheLinkGivesOneClientEvent) {
    auto server = makeServer(4);
    EventLog clientEvents;
    auto client = connectClient(&clientEvents);
    const int id = waitConnected(1);
    ASSERT_GT(id, 0);
    EXPECT_EQ(server->shutdownClient(id), 0);
    EXPECT_EQ(server->shutdownClient(id), -1);
    ASSERT_EQ(mServerEvents.waitForEvent(Engine::Net::SE_Disconnected), id);

    ASSERT_TRUE(waitUntil([&] {
        Engine::Int32 length = 0;
        client->recvData(length);
        return !client->isConnected();
    }));
    Engine::Int32 length = 0;
    EXPECT_EQ(client->recvData(length), nullptr);
    EXPECT_EQ(clientEvents.count(Engine::Net::CE_Disconnected), 1);
    EXPECT_EQ(mServerEvents.countFor(id, Engine::Net::SE_Disconnected), 1);
}

TEST_F(LoopbackTest, PeerThatClosesIsReportedOnce) {
    auto server = makeServer(4);
    RawSocket peer;
    ASSERT_TRUE(peer.connect(mPort));
    const int id = waitConnected(1);
    ASSERT_GT(id, 0);
    StdoutCapture capture;
    peer.close();
    ASSERT_EQ(mServerEvents.waitForEvent(Engine::Net::SE_Disconnected), id);
    EXPECT_EQ(
        StdoutCapture::occurrences(capture.finish(), "Connection is closed by remote, close it"),
        1);
    EXPECT_EQ(server->shutdownClient(id), -1);
    EXPECT_EQ(mServerEvents.countFor(id, Engine::Net::SE_Disconnected), 1);
}

// Frames a peer must not send: each closes the connection.
TEST_F(LoopbackTest, MalformedFramesCloseTheConnection) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"length field 0", Bytes{0x00, 0x00, 'a', 'b'}},
        {"length field 1", Bytes{0x01, 0x00, 'a', 'b'}},
        {"empty payload", Bytes{0x02, 0x00}},
    };
    auto server = makeServer(8);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        RawSocket peer;
        ASSERT_TRUE(peer.connect(mPort));
        const int id = waitConnected(n);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(peer.sendAll(c.bytes.data(), c.bytes.size()));
        // The owner's reads find the frame and close the connection.
        ASSERT_TRUE(waitUntil([&] {
            Engine::Int32 length = 0;
            EXPECT_EQ(server->recvData(id, length), nullptr);
            return mServerEvents.countFor(id, Engine::Net::SE_Disconnected) == 1;
        }));
        EXPECT_TRUE(peer.waitClosed());
    }
}

TEST_F(LoopbackTest, ReceiveRingOverflowClosesTheConnection) {
    // A 1,024-byte receive ring takes frames of at most 1,023 bytes.
    auto server = makeServer(4, true, 1024);
    RawSocket peer;
    ASSERT_TRUE(peer.connect(mPort));
    const int id = waitConnected(1);
    ASSERT_GT(id, 0);
    StdoutCapture capture;
    Bytes payload(3000, 'z');
    peer.sendFrame(payload);  // may fail part-way once the server closes
    ASSERT_EQ(mServerEvents.waitForEvent(Engine::Net::SE_Disconnected), id);
    const std::string log = capture.finish();
    EXPECT_EQ(StdoutCapture::occurrences(log, "RecvBuffer is full, close connection"), 1);
    EXPECT_GE(StdoutCapture::occurrences(log, "Used info: "), 1);
    EXPECT_TRUE(peer.waitClosed());
}

TEST_F(LoopbackTest, FullServerRefusesAndLogsFirstAndEveryHundredth) {
    auto server = makeServer(2);
    RawSocket kept[2];
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(kept[i].connect(mPort));
    ASSERT_GT(waitConnected(2), 0);

    const Engine::UInt64 before = Engine::Net::ListenThread::refusals();
    // At least 101 refusals, the last one of them not logged: the accept thread counts a
    // refusal before it logs it, and it refuses one connection after the other, so once the
    // last is counted every line before it has been written.
    Engine::UInt64 refused = 101;
    while ((before + refused - 1) % 100 == 0) ++refused;
    StdoutCapture capture;
    for (Engine::UInt64 i = 0; i < refused; ++i) {
        RawSocket extra;
        ASSERT_TRUE(extra.connect(mPort));
        ASSERT_TRUE(extra.waitClosed());
    }
    ASSERT_TRUE(
        waitUntil([&] { return Engine::Net::ListenThread::refusals() == before + refused; }));
    int expectedLines = 0;
    for (Engine::UInt64 k = before; k < before + refused; ++k) expectedLines += k % 100 == 0;
    EXPECT_EQ(StdoutCapture::occurrences(capture.finish(), "Max connection(2) reached."),
              expectedLines);
    EXPECT_EQ(mServerEvents.count(Engine::Net::SE_Connected), 2);
}

TEST_F(LoopbackTest, RefusedConnectReturnsWithinASecond) {
    Client client(4096, 4096, true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.connectTo(kLoopback, NetTest::unusedPort()));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.connectTo("not an address", 1));
}

// A listener whose accept queue is full drops new handshakes: the peer never answers.
TEST_F(LoopbackTest, ConnectToAPeerThatNeverAnswersEndsWithinASecond) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Fill the accept queue until a handshake stays unanswered.
    std::vector<int> fillers;
    bool silent = false;
    for (int i = 0; i < 16 && !silent; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        fillers.push_back(s);
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        pollfd wait{s, POLLOUT, 0};
        silent = ::poll(&wait, 1, 200) == 0;
    }
    if (!silent) {
        for (int s : fillers) ::close(s);
        ::close(listener);
        GTEST_SKIP() << "this kernel answers every handshake";
    }
    Client client(4096, 4096, true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.connectTo(kLoopback, ntohs(address.sin_port)));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    for (int s : fillers) ::close(s);
    ::close(listener);
}

TEST_F(LoopbackTest, DestroyingTheServerReportsEveryConnection) {
    auto server = makeServer(16);
    std::vector<std::unique_ptr<Client>> clients;
    // One at a time: the listen backlog is small.
    for (int i = 0; i < 10; ++i) {
        clients.push_back(connectClient());
        ASSERT_GT(waitConnected(i + 1), 0);
    }
    const std::vector<int> ids = mServerEvents.connectedIds();
    server.reset();
    EXPECT_EQ(mServerEvents.count(Engine::Net::SE_Disconnected), 10);
    for (int id : ids) EXPECT_EQ(mServerEvents.countFor(id, Engine::Net::SE_Disconnected), 1);
}

// A client linked to a raw peer that plays its server (linked false, peer invalid, when the
// link failed).
struct RawLink {
    explicit RawLink(bool compress) : client(kRing, kRing, compress) {}
    NetTest::RawListener listener;
    EventLog events;
    Client client;
    bool linked = link();
    RawSocket peer = linked ? listener.accept() : RawSocket();

private:
    bool link() {
        client.setCallback(&events, EventLog::onClientEvent);
        return client.connectTo(kLoopback, listener.port());
    }
};

// A listener that is not ours sends frames the client cannot decode.
TEST(ClientDecodeTest, UndecodableFramesCloseTheLink) {
    // 300,000 equal bytes code into a small frame that expands past the client's buffer.
    Engine::Compress coder;
    std::vector<char> zeros(300000, 0);
    std::vector<char> coded(65535);
    const int codedLength = coder.compress(zeros.data(), static_cast<int>(zeros.size()),
                                           coded.data(), static_cast<int>(coded.size()));
    ASSERT_GT(codedLength, 0);
    ASSERT_LT(codedLength, 65532);

    struct Case {
        const char* name;
        Bytes payload;
    };
    const Case cases[] = {
        {"expands beyond 262,143 bytes", Bytes(coded.begin(), coded.begin() + codedLength)},
        {"code stream without its end", Bytes{0x06, 0x10, 0x62}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawLink link(true);
        ASSERT_TRUE(link.linked);
        ASSERT_GE(link.peer.fd(), 0);
        StdoutCapture capture;
        ASSERT_TRUE(link.peer.sendFrame(c.payload));
        ASSERT_TRUE(waitUntil([&] {
            Engine::Int32 length = 0;
            EXPECT_EQ(link.client.recvData(length), nullptr);
            return !link.client.isConnected();
        }));
        EXPECT_EQ(
            StdoutCapture::occurrences(capture.finish(), "Decompress failed, close connection."),
            1);
        EXPECT_EQ(link.events.count(Engine::Net::CE_Disconnected), 1);
        EXPECT_TRUE(link.peer.waitClosed());
    }
}

// A peer that sends and closes at once: what it sent is read before the link is closed.
TEST(ClientCloseTest, FramesThatCameBeforeThePeerClosedAreStillRead) {
    RawLink link(false);
    ASSERT_TRUE(link.linked);
    ASSERT_GE(link.peer.fd(), 0);
    ASSERT_TRUE(link.peer.sendFrame(Bytes{'o', 'n', 'e'}));
    ASSERT_TRUE(link.peer.sendFrame(Bytes{'t', 'w', 'o'}));
    link.peer.close();
    // Time for the client's network thread to take both frames and the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::string> read;
    Engine::Int32 length = 0;
    for (int call = 0; call < 4; ++call) {
        const char* data = link.client.recvData(length);
        if (data != nullptr) read.emplace_back(data, static_cast<size_t>(length));
    }
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), read);
    EXPECT_FALSE(link.client.isConnected());
    EXPECT_EQ(link.events.count(Engine::Net::CE_Disconnected), 1);
}

}  // namespace

namespace {

// The capture folder is relative, so the test body runs inside a scratch working folder.
TEST_F(LoopbackTest, TrafficCaptureIsOffUnlessAskedAndPrivateWhenOn) {
    ScratchWorkingDir dir;
    ASSERT_TRUE(dir.ok());
    for (bool capture : {false, true}) {
        SCOPED_TRACE(capture ? "capture on" : "capture off");
        EventLog events;
        auto server = std::make_unique<Server>(4, kRing, kRing, kRing, capture, true);
        server->setCallback(&events, EventLog::onServerEvent);
        ASSERT_TRUE(server->startService(0));
        RawSocket peer;
        ASSERT_TRUE(peer.connect(server->getListenPort()));
        const int id = events.waitForEvent(Engine::Net::SE_Connected);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(peer.sendFrame(Bytes{'h', 'i'}));
        std::string got;
        ASSERT_TRUE(serverReceive(*server, id, got));
        ASSERT_EQ(server->sendDataDirect(id, "hello", 5), 0);
        Bytes wire;
        ASSERT_TRUE(peer.readFrame(wire));
        server.reset();

        struct stat folder {};
        if (!capture) {
            EXPECT_NE(stat("NetLogs", &folder), 0);
            continue;
        }
        ASSERT_EQ(stat("NetLogs", &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        std::vector<std::string> files;
        DIR* listing = opendir("NetLogs");
        ASSERT_NE(listing, nullptr);
        while (dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.') files.push_back(entry->d_name);
        closedir(listing);
        ASSERT_EQ(files.size(), 2u);  // one file in, one file out
        for (const std::string& name : files) {
            SCOPED_TRACE(name);
            EXPECT_EQ(name.rfind("127.0.0.1-", 0), 0u);
            const std::string path = "NetLogs/" + name;
            struct stat file {};
            ASSERT_EQ(stat(path.c_str(), &file), 0);
            EXPECT_EQ(file.st_mode & 0777, 0600u);
            // Record: 8-byte time, 4-byte length, the bytes.
            FILE* in = fopen(path.c_str(), "rb");
            ASSERT_NE(in, nullptr);
            unsigned char header[12];
            ASSERT_EQ(fread(header, 1, sizeof header, in), sizeof header);
            const std::uint32_t length = header[8] | header[9] << 8 | header[10] << 16 |
                                         static_cast<std::uint32_t>(header[11]) << 24;
            std::vector<unsigned char> bytes(length);
            EXPECT_EQ(fread(bytes.data(), 1, length, in), length);
            fclose(in);
            if (name.find("-in-") != std::string::npos) {
                EXPECT_EQ(bytes, (std::vector<unsigned char>{4, 0, 'h', 'i'}));
            } else {
                ASSERT_EQ(bytes.size(), wire.size() + 2);
                EXPECT_TRUE(std::equal(wire.begin(), wire.end(), bytes.begin() + 2));
            }
        }
    }
}

TEST_F(LoopbackTest, SendDataToAllCommitsEveryOpenFrame) {
    auto server = makeServer(4, false);
    RawSocket peers[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(peers[i].connect(mPort));
        ASSERT_GT(waitConnected(i + 1), 0);
    }
    for (int id : mServerEvents.connectedIds()) {
        ASSERT_EQ(server->packData(id, "all", 3), 0);
        ASSERT_EQ(server->packData(id, "!", 1), 0);
    }
    EXPECT_EQ(server->sendDataToAll(), 0);
    for (auto& peer : peers) {
        Bytes payload;
        ASSERT_TRUE(peer.readFrame(payload));
        EXPECT_EQ(std::string(payload.begin(), payload.end()), "all!");
    }
}

// A round with frames for many connections is coded by the compression thread and its
// helpers together: each connection's frames still arrive whole and in order through its own
// coder (a frame coded out of turn would not decode), with messages to all and to each alike.
TEST_F(LoopbackTest, FramesOfManyConnectionsCodedTogetherArriveInOrder) {
    constexpr int kConnections = 100;
    constexpr int kRounds = 12;
    auto server = makeServer(kConnections + 1, true, kRing, 3);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kConnections; ++i) {
        clients.push_back(connectClient());
        ASSERT_GT(waitConnected(i + 1), 0);
    }
    const std::vector<Engine::Int32> ids = mServerEvents.connectedIds();
    ASSERT_EQ(ids.size(), static_cast<size_t>(kConnections));
    // Expected frames of each client, in order.
    std::vector<std::vector<std::string>> expected(kConnections);
    for (int round = 0; round < kRounds; ++round) {
        const std::string all = message(round * 37);
        ASSERT_EQ(kConnections, server->sendDataToEach(ids.data(), kConnections, all.data(),
                                                       static_cast<Engine::Int32>(all.size())));
        for (int i = 0; i < kConnections; ++i) {
            expected[static_cast<size_t>(i)].push_back(all);
            if ((i + round) % 3 != 0) continue;
            const std::string own = message(i + round) + "#" + std::to_string(i);
            ASSERT_EQ(server->sendDataDirect(ids[static_cast<size_t>(i)], own.data(),
                                             static_cast<Engine::Int32>(own.size())),
                      0);
            expected[static_cast<size_t>(i)].push_back(own);
        }
    }
    for (int i = 0; i < kConnections; ++i) {
        SCOPED_TRACE(i);
        for (const std::string& frame : expected[static_cast<size_t>(i)]) {
            std::string received;
            ASSERT_TRUE(clientReceive(*clients[static_cast<size_t>(i)], received));
            ASSERT_EQ(received, frame);
        }
    }
    double plain = 0, coded = 0;
    server->GetDataLength(plain, coded);
    EXPECT_GT(plain, coded);
    EXPECT_GT(coded, 0);
    // A client takes about 100 ms to stop its threads: they stop side by side.
    std::vector<std::thread> closers;
    for (std::unique_ptr<Client>& client : clients)
        closers.emplace_back([&client] { client.reset(); });
    for (std::thread& closer : closers) closer.join();
}

}  // namespace

// One message to each of several connections: what was packed for one goes first, unknown and
// closing ids are passed over and not counted, and the rings carry it whole; sends to many
// connections at once read ahead of the sends first, which must change none of that.
class SendToEachTest : public LoopbackTest {
protected:
    void sendToEach(int connections, bool compress, bool queued = false) {
        auto server = makeServer(connections + 1, compress, kRing, -1, queued);
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < connections; ++i) {
            clients.push_back(connectClient(nullptr, compress));
            ASSERT_GT(waitConnected(i + 1), 0);
        }
        std::vector<Engine::Int32> ids = mServerEvents.connectedIds();
        ASSERT_EQ(ids.size(), static_cast<size_t>(connections));
        ASSERT_EQ(server->packData(ids[0], "first", 5), 0);
        server->shutdownClient(ids.back());
        ids.push_back(ids.back() + 100);
        const std::string text = message(123);
        EXPECT_EQ(connections - 1,
                  server->sendDataToEach(ids.data(), static_cast<Engine::Int32>(ids.size()),
                                         text.data(), static_cast<Engine::Int32>(text.size())));
        EXPECT_EQ(0, server->sendDataToEach(nullptr, 3, text.data(), 1));
        for (int i = 0; i + 1 < connections; ++i) {
            std::string received;
            ASSERT_TRUE(clientReceive(*clients[static_cast<size_t>(i)], received)) << i;
            EXPECT_EQ(i == 0 ? "first" + text : text, received) << i;
        }
    }
};

TEST_F(SendToEachTest, AFewConnections) { sendToEach(3, true); }
TEST_F(SendToEachTest, ManyCompressedConnections) { sendToEach(12, true); }
TEST_F(SendToEachTest, ManyPlainConnections) { sendToEach(12, false); }
TEST_F(SendToEachTest, AFewConnectionsQueued) { sendToEach(3, true, true); }
TEST_F(SendToEachTest, ManyConnectionsQueued) { sendToEach(12, true, true); }

// With queued commits every way of sending reaches each connection as the same frames in the
// same order as without: messages as frames of their own, packed frames, sends to each (one
// connection with a packed frame of its own), a frame that packing forces out and the
// keep-alive kind of later send. A close queued after sends comes after them: its sends arrive
// before the link closes, and from shutdownClient on the owner sees the connection closing.
class QueuedCommitsTest : public LoopbackTest {
protected:
    void sendEveryWay(bool queued) {
        auto server = makeServer(4, true, kRing, -1, queued);
        EventLog closing;
        auto first = connectClient();
        auto second = connectClient(&closing);
        const int a = waitConnected(1);
        const int b = waitConnected(2);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        const int both[] = {a, b};
        const std::string large(20000, 'L');
        ASSERT_EQ(server->sendDataDirect(a, "one", 3), 0);
        ASSERT_EQ(server->packData(b, "packed", 6), 0);
        ASSERT_EQ(server->sendDataToEach(both, 2, "each", 4), 2);
        ASSERT_EQ(server->packData(a, large.data(), static_cast<int>(large.size())), 0);
        // Too much for one open frame: the first is forced out.
        ASSERT_EQ(server->packData(a, large.data(), static_cast<int>(large.size())), 0);
        ASSERT_EQ(server->sendData(a), 0);
        ASSERT_EQ(server->sendDataDirect(b, "last", 4), 0);
        ASSERT_EQ(server->sendDataToEachLater(&a, 1, "later", 5), 0);
        ASSERT_EQ(server->shutdownClient(b), 0);
        EXPECT_EQ(server->shutdownClient(b), -1);
        EXPECT_EQ(server->sendDataDirect(b, "after", 5), -1);
        Engine::Int32 length = 0;
        EXPECT_EQ(server->recvData(b, length), nullptr);

        const std::vector<std::string> toFirst = {"one", "each", large, large, "later"};
        const std::vector<std::string> toSecond = {"packedeach", "last"};
        for (const std::string& frame : toFirst) {
            std::string received;
            ASSERT_TRUE(clientReceive(*first, received));
            ASSERT_EQ(received, frame);
        }
        for (const std::string& frame : toSecond) {
            std::string received;
            ASSERT_TRUE(clientReceive(*second, received));
            ASSERT_EQ(received, frame);
        }
        EXPECT_TRUE(waitUntil(
            [&] {
                Engine::Int32 ignored = 0;
                (void)second->recvData(ignored);
                return closing.count(Engine::Net::CE_Disconnected) == 1;
            },
            3000));
        EXPECT_EQ(mServerEvents.waitForEvent(Engine::Net::SE_Disconnected, 1), b);
    }
};

TEST_F(QueuedCommitsTest, CommittedByTheOwner) { sendEveryWay(false); }
TEST_F(QueuedCommitsTest, Queued) { sendEveryWay(true); }
