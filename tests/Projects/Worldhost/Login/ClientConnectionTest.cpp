#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "Engine/ScopedLock.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Login/support/ClientEnd.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kWaitMs = 5000;
constexpr int kPollMs = 2;
constexpr Engine::UInt64 kStart = 1000000;
constexpr Engine::Int32 kPingTime = 120000;
// Sizes of the game-client listener.
constexpr Engine::Int32 kMaxPackSize = 204800;
constexpr Engine::Int32 kMaxSendSize = 102400;
constexpr Engine::Int32 kMaxRecvSize = 10240;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

const std::string kGreeting = bytes({0, 1, 0, 0, 0});
const std::string kServerFull = bytes({1, 0xFF, 0xFF, 0xFF, 0xFF});
const std::string kKeepAlive = bytes({0});

// A world server whose game listener runs on an ephemeral port of 127.0.0.1 with the world
// server's own connection callback, in the running state, with a clock the test moves.
class ClientConnectionTest : public ::testing::Test {
protected:
    ClientConnectionTest() : mProbe(mApp) {}

    void SetUp() override {
        mApp.setFrameClock(&mClock);
        mClock.mNow = kStart;
        mProbe.setStartTime(kStart);
        mProbe.setMaxClients(kMaxClients);
        mProbe.setPingTime(kPingTime);
        ASSERT_TRUE(mProbe.clients().startup(kClientSlots));
        std::unique_ptr<Engine::Net::Server> server(new Engine::Net::Server(
            kMaxClients + 200, kMaxPackSize, kMaxSendSize, kMaxRecvSize, false, true));
        server->setCallback(&mApp, &Worldhost::netCallback);
        ASSERT_TRUE(server->startService(0));
        mPort = server->getListenPort();
        mProbe.setServer(std::move(server));
        mProbe.setRunning(true);
    }

    ~ClientConnectionTest() override {
        // The listener's last events come while the world server is destroyed.
        mProbe.setRunning(false);
    }

    // A client that has received its greeting (sent by the frame that sees the connect).
    std::unique_ptr<ClientEnd> connect() {
        std::unique_ptr<ClientEnd> client(new ClientEnd);
        EXPECT_TRUE(client->connect(mPort));
        EXPECT_EQ(kGreeting, client->receiveRunning([&] { mProbe.drainClients(); }));
        return client;
    }

    // The slot of the only or newest connection.
    GameClient* newestSlot() {
        GameClient* newest = nullptr;
        for (int index = 0; index < kClientSlots; ++index) {
            GameClient* slot = mProbe.clients().getClient(index);
            if (slot && (!newest || slot->getClientID() > newest->getClientID())) newest = slot;
        }
        return newest;
    }

    // Drains at frame time `elapsed` until `done` holds (bounded).
    template <typename Done>
    bool drainUntil(Engine::UInt64 elapsed, Done done) {
        mClock.mNow = kStart + elapsed;
        for (int waited = 0; waited < kWaitMs; waited += kPollMs) {
            mProbe.drainClients();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return false;
    }

    static constexpr Engine::Int32 kMaxClients = 2;
    // Client slots: a pool far larger than the crowds of the keep-alive round tests.
    static constexpr Engine::Int32 kClientSlots = 25000;

    Worldhost mApp;
    WorldhostProbe mProbe;
    FakeClock mClock;
    Engine::UInt16 mPort = 0;
};

TEST_F(ClientConnectionTest, NewConnectionIsGreetedWithTheProtocolVersion) {
    std::unique_ptr<ClientEnd> client = connect();
    GameClient* slot = newestSlot();
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(GameClient::S_Connected, slot->getStatus());
    EXPECT_EQ(0u, slot->getPingTime());
    EXPECT_TRUE(slot->isNeedPing());
    EXPECT_EQ(1u, mProbe.servedCount());
    EXPECT_EQ("", client->receive(100)) << "only the greeting is sent";
}

TEST_F(ClientConnectionTest, ConnectionOverMaxClientsIsToldTheServerIsFullAndClosed) {
    std::unique_ptr<ClientEnd> first = connect();
    std::unique_ptr<ClientEnd> second = connect();
    std::unique_ptr<ClientEnd> third(new ClientEnd);
    ASSERT_TRUE(third->connect(mPort));
    // The frame that sees the connect greets, tells and closes it.
    EXPECT_EQ(kGreeting, third->receiveRunning([&] { mProbe.drainClients(); }));
    EXPECT_EQ(kServerFull, third->receive());
    ASSERT_TRUE(drainUntil(0, [&] { return mProbe.servedCount() == 2; }));
    EXPECT_TRUE(third->waitClosed());
    EXPECT_EQ(0, third->mDropped);
    EXPECT_EQ(2, mProbe.clients().getUsed());
    // The served ones stay.
    EXPECT_EQ("", first->receive(100));
    mProbe.runTimeEvents(150, 3000);
    EXPECT_EQ(kKeepAlive, first->receive());
    EXPECT_EQ(kKeepAlive, second->receive());
}

TEST_F(ClientConnectionTest, ConnectionBeforeTheFrameLoopRunsIsClosedUnserved) {
    mProbe.setRunning(false);
    ClientEnd early;
    ASSERT_TRUE(early.connect(mPort));
    EXPECT_TRUE(early.waitClosed());
    EXPECT_EQ(0, early.mDropped) << "no greeting";
    EXPECT_EQ(0, mProbe.clients().getUsed());
    EXPECT_EQ(0u, mProbe.servedCount());
}

TEST_F(ClientConnectionTest, ConnectionWithoutAFreeSlotIsClosedUngreeted) {
    mProbe.clients().clear();
    ASSERT_TRUE(mProbe.clients().startup(1));
    std::unique_ptr<ClientEnd> first = connect();
    testing::internal::CaptureStdout();
    ClientEnd second;
    ASSERT_TRUE(second.connect(mPort));
    const bool closed = drainUntil(0, [&] { return second.waitClosed(1); });
    // The frames that follow see the close of the connection they never served.
    for (int frame = 0; frame < 50; ++frame) {
        mProbe.drainClients();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(closed);
    EXPECT_EQ(0, second.mDropped) << "no greeting";
    EXPECT_EQ(1u, mProbe.servedCount());
    EXPECT_NE(std::string::npos, output.find("Unknown client!!!")) << output;
}

TEST_F(ClientConnectionTest, TenSecondStepTellsQueuedClientsTheirPlaces) {
    std::unique_ptr<ClientEnd> first = connect();
    const Engine::Int32 firstID = newestSlot()->getClientID();
    std::unique_ptr<ClientEnd> second = connect();
    const Engine::Int32 secondID = newestSlot()->getClientID();
    mProbe.waitingClients() = {secondID, firstID};
    mProbe.loadingClients()[firstID] = 0;
    mProbe.loadingClients()[9999] = 0;  // its connection is gone
    mProbe.runTimeEvents(500, 5000);
    EXPECT_EQ(bytes({1, 1, 0, 0, 0}), second->receive());
    EXPECT_EQ(bytes({1, 2, 0, 0, 0}), first->receive());
    EXPECT_EQ(1u, mProbe.loadingClients().size());
    EXPECT_EQ(1u, mProbe.loadingClients().count(firstID));
}

TEST_F(ClientConnectionTest, ClosedConnectionIsRemovedByTheNextFrame) {
    std::unique_ptr<ClientEnd> client = connect();
    client->close();
    ASSERT_TRUE(drainUntil(0, [&] { return mProbe.servedCount() == 0; }));
    EXPECT_EQ(0, mProbe.clients().getUsed());
}

TEST_F(ClientConnectionTest, ConnectsAndClosesDuringAFrameWaitForItAndHoldNoOutputBack) {
    std::unique_ptr<ClientEnd> served = connect();
    const Engine::Int32 servedID = newestSlot()->getClientID();
    {
        // A long frame: the frame's locks held while others come and go.
        Engine::ScopedLock frame(mProbe.clientsMutex());
        ClientEnd passing;
        ASSERT_TRUE(passing.connect(mPort));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        passing.close();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The listener's thread has not stopped on them: output still goes out.
        ASSERT_EQ(0, mProbe.server()->sendDataDirect(servedID, kKeepAlive.data(), 1));
        EXPECT_EQ(kKeepAlive, served->receive(2000));
        EXPECT_EQ(1u, mProbe.clients().getUsed()) << "the frame has not seen them yet";
    }
    // The next frames apply both, in order: nothing of the passing connection is left. (Frames
    // run for a while first: a connect that came in the same frame as the close would find the
    // passing connection still counted, and two clients are all this world takes.)
    for (int frame = 0; frame < 20; ++frame) {
        mProbe.drainClients();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(1, mProbe.clients().getUsed());
    ClientEnd late;
    ASSERT_TRUE(late.connect(mPort));
    ASSERT_TRUE(drainUntil(0, [&] { return mProbe.clients().getUsed() == 2; }));
    EXPECT_EQ(2u, mProbe.servedCount());
    EXPECT_EQ(kGreeting, late.receive());
}

TEST_F(ClientConnectionTest, SecondMessageOfAFrameUsesTheStateReadAtItsStart) {
    mProbe.addServerID(7);
    RawClientEnd client;
    ASSERT_TRUE(client.connect(mPort));
    ASSERT_TRUE(drainUntil(0, [&] { return mProbe.clients().getUsed() == 1; }));

    C2SLogin login{C2S_Login, 20, GameClient::DT_Android, 7, 4, 2};
    const std::string message =
        std::string(reinterpret_cast<const char*>(&login), sizeof(login)) + "code{}";
    // The first login moves the state to Logining; the second, read in the same frame, is
    // still handled as Connected.
    ASSERT_TRUE(client.writeAll(RawClientEnd::frame(message) + RawClientEnd::frame(message)));
    ASSERT_TRUE(
        drainUntil(0, [&] { return newestSlot()->getStatus() != GameClient::S_Connected; }));
    EXPECT_EQ(2u, mProbe.authClient().getRequestCount());
    GameClient* slot = newestSlot();
    EXPECT_EQ(GameClient::S_Logining, slot->getStatus());
    EXPECT_EQ(7, slot->getServerID());
    EXPECT_EQ(20, slot->getAccountType());
    EXPECT_EQ(GameClient::DT_Android, slot->getDeviceType());
    EXPECT_STREQ("{}", slot->getDeviceDescription());
}

TEST_F(ClientConnectionTest, LoginRequestsOfTheWrongShapeAreDropped) {
    mProbe.addServerID(7);
    struct Case {
        const char* name;
        Engine::Int32 serverID;
        Engine::Int32 codeLength;
        Engine::Int32 descriptionLength;
        std::string tail;
    };
    const Case cases[] = {
        {"one byte short", 7, 4, 2, "code{"},     {"one byte long", 7, 4, 2, "code{}x"},
        {"negative code length", 7, -2, 2, ""},   {"negative description length", 7, 6, -6, ""},
        {"unknown server id", 8, 4, 2, "code{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClientEnd client;
        ASSERT_TRUE(client.connect(mPort));
        ASSERT_TRUE(drainUntil(0, [&] { return mProbe.clients().getUsed() == 1; }));
        C2SLogin login{C2S_Login, 20, 1, c.serverID, c.codeLength, c.descriptionLength};
        std::string message(reinterpret_cast<const char*>(&login), sizeof(login));
        // A ping after the login shows when the login has been read.
        ASSERT_TRUE(client.writeAll(RawClientEnd::frame(message + c.tail) +
                                    RawClientEnd::frame(kKeepAlive)));
        GameClient* slot = newestSlot();
        slot->setNeedPing(false);
        ASSERT_TRUE(drainUntil(10, [&] { return slot->isNeedPing(); }));
        EXPECT_EQ(GameClient::S_Connected, slot->getStatus());
        EXPECT_EQ(0u, mProbe.authClient().getRequestCount());
        slot->setStatus(GameClient::S_Disconnected);
        ASSERT_TRUE(drainUntil(10, [&] { return mProbe.clients().getUsed() == 0; }));
    }
}

TEST_F(ClientConnectionTest, PingAnswerOnlyRefreshesTheKeepAlive) {
    std::unique_ptr<ClientEnd> client = connect();
    GameClient* slot = newestSlot();
    slot->setStatus(GameClient::S_Playing);
    slot->setNeedPing(false);
    slot->setLongPing(true);
    // Any length counts, as long as the first byte is 0.
    ASSERT_TRUE(client->send(bytes({0, 5, 6})));
    ASSERT_TRUE(drainUntil(7000, [&] { return slot->isNeedPing(); }));
    EXPECT_EQ(7000u, slot->getPingTime());
    EXPECT_FALSE(slot->isLongPing());
    EXPECT_EQ(GameClient::S_Playing, slot->getStatus());
}

TEST_F(ClientConnectionTest, UnknownIdsInThePlayingStateAreIgnoredWithoutALogLine) {
    std::unique_ptr<ClientEnd> client = connect();
    GameClient* slot = newestSlot();
    slot->setStatus(GameClient::S_Playing);
    slot->setNeedPing(false);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(client->send(bytes({163, 1})));
    ASSERT_TRUE(client->send(bytes({255})));
    ASSERT_TRUE(client->send(bytes({6})));  // declared, no handler
    ASSERT_TRUE(client->send(kKeepAlive));
    const bool drained = drainUntil(50, [&] { return slot->isNeedPing(); });
    const std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(drained);
    EXPECT_EQ("", output);
    EXPECT_EQ(GameClient::S_Playing, slot->getStatus());
    EXPECT_EQ(1u, mProbe.servedCount());
}

TEST_F(ClientConnectionTest, ABurstIsReadAShareAFrameWhileOthersAreServedInTheFirst) {
    constexpr Engine::Int32 kShare = 5;
    constexpr int kBurst = 12;
    mProbe.setClientMessagesPerFrame(kShare);
    RawClientEnd quiet;
    RawClientEnd flooder;
    GameClient* slots[2] = {nullptr, nullptr};
    for (RawClientEnd* end : {&quiet, &flooder}) {
        ASSERT_TRUE(end->connect(mPort));
        const Engine::Int32 used = mProbe.clients().getUsed() + 1;
        ASSERT_TRUE(drainUntil(0, [&] { return mProbe.clients().getUsed() == used; }));
        slots[end == &quiet ? 0 : 1] = newestSlot();
    }
    GameClient* quietSlot = slots[0];
    GameClient* flooderSlot = slots[1];
    for (GameClient* slot : slots) {
        slot->setStatus(GameClient::S_Playing);
        slot->setNeedPing(false);
    }

    // Requests without a handler, each read and dropped, in one write with a ping answer
    // behind them; the quiet client's request and ping answer after it. Every byte is in
    // before the first frame reads.
    std::string burst;
    for (int i = 0; i < kBurst; ++i) burst += RawClientEnd::frame(bytes({163}));
    ASSERT_TRUE(flooder.writeAll(burst + RawClientEnd::frame(kKeepAlive)));
    ASSERT_TRUE(
        quiet.writeAll(RawClientEnd::frame(bytes({163})) + RawClientEnd::frame(kKeepAlive)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // No byte arrives between these frames: the flooder's rest is read all the same.
    std::vector<Engine::Int32> perFrame;
    bool quietServedFirst = false;
    for (int frame = 0; frame < 5; ++frame) {
        const Engine::Int32 before = mProbe.clientMessagesRead();
        mProbe.drainClients();
        perFrame.push_back(mProbe.clientMessagesRead() - before);
        if (frame == 0) quietServedFirst = quietSlot->isNeedPing();
    }
    EXPECT_TRUE(quietServedFirst);
    EXPECT_EQ((std::vector<Engine::Int32>{kShare + 2, kShare, kBurst + 1 - 2 * kShare, 0, 0}),
              perFrame);
    EXPECT_TRUE(flooderSlot->isNeedPing()) << "its ping answer, behind the burst, was read";
    EXPECT_EQ(GameClient::S_Playing, flooderSlot->getStatus());
}

TEST_F(ClientConnectionTest, PlayingTableHasNoEntryForPingAndTheLoginMessages) {
    for (int id : {C2S_Ping, C2S_Login, C2S_Create, C2S_SelectPlayer}) {
        EXPECT_FALSE(mProbe.hasProtocolHandler(id)) << id;
    }
}

TEST_F(ClientConnectionTest, PingsGoOutEveryThreeSecondsOnlyAfterAnAnswer) {
    std::unique_ptr<ClientEnd> client = connect();
    GameClient* slot = newestSlot();
    mProbe.runTimeEvents(150, 3000);
    EXPECT_EQ(kKeepAlive, client->receive());
    EXPECT_FALSE(slot->isNeedPing());
    EXPECT_EQ(3000u, slot->getPingTime());
    // Not answered: no second ping.
    mProbe.runTimeEvents(300, 6000);
    EXPECT_EQ("", client->receive(100));
    EXPECT_EQ(3000u, slot->getPingTime());
    // Answered: the next round pings again.
    ASSERT_TRUE(client->send(kKeepAlive));
    ASSERT_TRUE(drainUntil(7000, [&] { return slot->isNeedPing(); }));
    mProbe.runTimeEvents(450, 9000);
    EXPECT_EQ(kKeepAlive, client->receive());
    // A frame that is no multiple of 150 sends nothing.
    ASSERT_TRUE(client->send(kKeepAlive));
    ASSERT_TRUE(drainUntil(9500, [&] { return slot->isNeedPing(); }));
    mProbe.runTimeEvents(451, 9520);
    EXPECT_EQ("", client->receive(100));
}

// A crowd larger than one frame's slice of a keep-alive round is pinged over the next frames,
// each connection once, its ping time that of the frame that pinged it.
TEST_F(ClientConnectionTest, ALargeCrowdIsPingedOverTheNextFrames) {
    constexpr int kCrowd = 30;  // 20 slots a frame
    std::vector<GameClient*> crowd;
    for (int i = 0; i < kCrowd; ++i) {
        crowd.push_back(mProbe.addPlayingClient(100000 + i, -1));
        ASSERT_NE(nullptr, crowd.back());
        ASSERT_TRUE(crowd.back()->isNeedPing());
    }
    const auto pingedAt = [&](Engine::UInt64 time) {
        return std::count_if(crowd.begin(), crowd.end(), [&](GameClient* client) {
            return !client->isNeedPing() && client->getPingTime() == time;
        });
    };
    mProbe.runTimeEvents(150, 3000);
    EXPECT_EQ(20, pingedAt(3000));
    mProbe.runTimeEvents(151, 3020);
    EXPECT_EQ(20, pingedAt(3000));
    EXPECT_EQ(10, pingedAt(3020));
    mProbe.runTimeEvents(152, 3040);
    EXPECT_EQ(0, pingedAt(3040));
    // The next round pings those that answered.
    crowd[0]->setNeedPing(true);
    mProbe.runTimeEvents(300, 6000);
    EXPECT_EQ(1, pingedAt(6000));
}

// A crowd in the low slots of a much larger pool is pinged a 125th of it a frame, over the
// round, not in the few first frames that slices of the whole pool would take.
TEST_F(ClientConnectionTest, ARoundSpreadsOverTheSlotsInUseNotOverTheWholePool) {
    constexpr int kCrowd = 2600;       // 21 a frame; slices of the 25,000-slot pool would be 200
    constexpr int kRoundFrames = 124;  // 2,600 / 21, rounded up
    std::vector<GameClient*> crowd;
    for (int i = 0; i < kCrowd; ++i) {
        crowd.push_back(mProbe.addPlayingClient(100000 + i, -1));
        ASSERT_NE(nullptr, crowd.back());
    }
    const auto pinged = [&] {
        return std::count_if(crowd.begin(), crowd.end(),
                             [](GameClient* client) { return !client->isNeedPing(); });
    };
    mProbe.runTimeEvents(150, 3000);
    EXPECT_EQ(21, pinged());
    for (int frame = 1; frame < kRoundFrames - 1; ++frame)
        mProbe.runTimeEvents(150 + frame, 3000 + 20 * frame);
    EXPECT_EQ(21 * (kRoundFrames - 1), pinged());
    mProbe.runTimeEvents(150 + kRoundFrames - 1, 3000 + 20 * (kRoundFrames - 1));
    EXPECT_EQ(kCrowd, pinged());
}

TEST_F(ClientConnectionTest, SilentClientsAreMarkedThenClosedByTheTenSecondCheck) {
    struct Case {
        const char* name;
        Engine::Int32 pingTime;  // [Game] PingTime
        Engine::UInt64 pinged;   // when the last ping went out (0: never pinged)
        Engine::UInt64 checkAt;  // elapsed ms of the check
        bool longPing;
        bool closed;
    };
    const Case cases[] = {
        {"never pinged, up exactly PingTime", kPingTime, 0, kPingTime, true, false},
        {"never pinged, up longer than PingTime", kPingTime, 0, kPingTime + 1, false, true},
        {"pinged, a minute passed", kPingTime, 3000, 63000, false, false},
        {"pinged, a minute and 1 ms passed", kPingTime, 3000, 63001, true, false},
        {"pinged, PingTime and 1 ms passed", kPingTime, 3000, 3000 + kPingTime + 1, false, true},
        {"large PingTime, 15 minutes passed", 2000000, 3000, 903000, true, false},
        {"large PingTime, 15 minutes and 1 ms", 2000000, 3000, 903001, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mProbe.setPingTime(c.pingTime);
        // Each connection comes as the server starts: its keep-alive counts from its connect.
        mClock.mNow = kStart;
        std::unique_ptr<ClientEnd> client = connect();
        GameClient* slot = newestSlot();
        if (c.pinged != 0) {
            mProbe.runTimeEvents(150, c.pinged);
            EXPECT_EQ(kKeepAlive, client->receive());
        }
        mProbe.runTimeEvents(500, c.checkAt);
        if (c.closed) {
            EXPECT_TRUE(client->waitClosed());
            ASSERT_TRUE(drainUntil(c.checkAt, [&] { return mProbe.servedCount() == 0; }));
        } else {
            EXPECT_EQ(c.longPing, slot->isLongPing());
            EXPECT_EQ("", client->receive(50));
            client->close();
            ASSERT_TRUE(drainUntil(c.checkAt, [&] { return mProbe.servedCount() == 0; }));
        }
    }
}

TEST_F(ClientConnectionTest, KeepAliveOfANewConnectionCountsFromItsConnectNotFromTheStart) {
    // Up ten minutes, far past PingTime, when the connection comes.
    constexpr Engine::UInt64 kUp = 600000;
    mClock.mNow = kStart + kUp;
    std::unique_ptr<ClientEnd> answered = connect();
    // Its answer to the greeting is on its way but unread when the ten-second check runs.
    ASSERT_TRUE(answered->send(std::string(1, '\0')));
    mProbe.runTimeEvents(500, kUp);
    EXPECT_FALSE(answered->waitClosed(200)) << "closed before its answer was read";
    ASSERT_TRUE(drainUntil(kUp + 20, [&] { return newestSlot()->getPingTime() == kUp + 20; }));

    // One that never answers still goes once PingTime has passed since it came.
    answered->close();
    ASSERT_TRUE(drainUntil(kUp + 20, [&] { return mProbe.servedCount() == 0; }));
    mClock.mNow = kStart + kUp;
    std::unique_ptr<ClientEnd> silent = connect();
    mProbe.runTimeEvents(500, kUp + kPingTime);
    EXPECT_FALSE(silent->waitClosed(200));
    mProbe.runTimeEvents(500, kUp + kPingTime + 1);
    EXPECT_TRUE(silent->waitClosed());
}

// The trace of a playing client's messages, written into the working folder.
class ProtocolTraceTest : public ClientConnectionTest {
protected:
    void SetUp() override {
        ClientConnectionTest::SetUp();
        ASSERT_TRUE(mFolder.ok());
        ASSERT_TRUE(mProbe.players().initPlayers(2));
        mPlayerIndex = mProbe.players().addBlankPlayer(1, "uuid-1", "../Team/ann.b", "Ann");
        ASSERT_GE(mPlayerIndex, 0);
        mProbe.setProtocolDebug(true);
        mClient = connect();
        mSlot = newestSlot();
        mSlot->setStatus(GameClient::S_Playing);
        mSlot->setPlayerIndex(mPlayerIndex);
    }
    void TearDown() override { mProbe.players().clearPlayers(); }

    // Sends the message and a ping after it, and drains until both are read.
    void sendAndDrain(const std::string& message) {
        mSlot->setNeedPing(false);
        ASSERT_TRUE(mClient->send(message));
        ASSERT_TRUE(mClient->send(kKeepAlive));
        ASSERT_TRUE(drainUntil(100, [&] { return mSlot->isNeedPing(); }));
    }

    std::vector<std::filesystem::path> traceFiles() {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("PLogs", error))
            files.push_back(entry.path());
        return files;
    }

    ScratchWorkingDir mFolder;
    Engine::Int32 mPlayerIndex = -1;
    std::unique_ptr<ClientEnd> mClient;
    GameClient* mSlot = nullptr;
};

TEST_F(ProtocolTraceTest, LineShowsTheIdAndTheMessageInBase64InAnOwnerOnlyFile) {
    sendAndDrain(bytes({150, 1, 2}));
    const std::vector<std::filesystem::path> files = traceFiles();
    ASSERT_EQ(1u, files.size());
    const std::string name = files[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(___Team_ann_b-\d{4}(-\d\d){5}\.log)")))
        << name;
    struct stat info {};
    ASSERT_EQ(0, stat(files[0].c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    const std::string text = mFolder.read("PLogs/" + name);
    EXPECT_TRUE(std::regex_match(
        text, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Protocol 150 -> lgEC\r\n)")))
        << text;
}

TEST_F(ProtocolTraceTest, ReLoginShowsTheSessionDigestNeverTheSession) {
    const std::string session = "0123456789abcdef0123456789abcdef";
    C2SReLogin relogin{};
    relogin.mProtocol = C2S_ReLogin;
    std::memcpy(relogin.mSessionID, session.data(), session.size());
    sendAndDrain(std::string(reinterpret_cast<const char*>(&relogin), sizeof(relogin)));
    const std::vector<std::filesystem::path> files = traceFiles();
    ASSERT_EQ(1u, files.size());
    const std::string text = mFolder.read("PLogs/" + files[0].filename().string());
    EXPECT_NE(std::string::npos,
              text.find("Protocol 3 -> session md5 " + Engine::StringUtils::calMD5(session)))
        << text;
    EXPECT_EQ(std::string::npos, text.find(session));
    EXPECT_EQ(std::string::npos, text.find("MDEyMzQ1Njc4OWFiY2Rl"));  // Base64 of its start
}

TEST_F(ProtocolTraceTest, NoTraceWithoutABoundPlayerOrOutsideThePlayingState) {
    mSlot->setPlayerIndex(-1);
    sendAndDrain(bytes({150}));
    mSlot->setPlayerIndex(mPlayerIndex);
    mSlot->setStatus(GameClient::S_Logined);
    sendAndDrain(bytes({150}));
    EXPECT_TRUE(traceFiles().empty());
}

// A playing client with a player, sending cheat reports.
class CheatReportTest : public ClientConnectionTest {
protected:
    void SetUp() override {
        ClientConnectionTest::SetUp();
        ASSERT_TRUE(mProbe.players().initPlayers(2));
        mPlayerIndex = mProbe.players().addBlankPlayer(1, "uuid-1", "ann", "Ann");
        ASSERT_GE(mPlayerIndex, 0);
        mClient = connect();
        mSlot = newestSlot();
        mSlot->setStatus(GameClient::S_Playing);
        mSlot->setPlayerIndex(mPlayerIndex);
    }
    void TearDown() override { mProbe.players().clearPlayers(); }

    // Sends the message and a ping after it, drains until both are read, and returns what
    // the console printed meanwhile.
    std::string sendAndDrain(const std::string& message) {
        testing::internal::CaptureStdout();
        mSlot->setNeedPing(false);
        EXPECT_TRUE(mClient->send(message));
        EXPECT_TRUE(mClient->send(kKeepAlive));
        EXPECT_TRUE(drainUntil(100, [&] { return mSlot->isNeedPing(); }));
        return testing::internal::GetCapturedStdout();
    }

    static std::string cheat(Engine::Int32 declared, const std::string& text) {
        std::string out(1, static_cast<char>(160));
        out.append(reinterpret_cast<const char*>(&declared), sizeof(declared));
        return out + text;
    }

    Engine::Int32 mPlayerIndex = -1;
    std::unique_ptr<ClientEnd> mClient;
    GameClient* mSlot = nullptr;
};

TEST_F(CheatReportTest, WellFormedReportIsLoggedEscapedAndAnswered) {
    struct Case {
        const char* mName;
        std::string mMessage;
        const char* mLogged;  // null: ignored
    };
    const Case cases[] = {
        {"abc", cheat(3, "abc"), "===abc==="},
        {"empty", cheat(0, ""), "======"},
        {"control characters", cheat(4, "a\nb\x01"), "===a\\x0Ab\\x01==="},
        {"one byte more", cheat(3, "abcd"), nullptr},
        {"one byte less", cheat(3, "ab"), nullptr},
        {"negative length", cheat(-1, ""), nullptr},
        {"header cut", std::string(1, static_cast<char>(160)) + "ab", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string log = sendAndDrain(c.mMessage);
        if (c.mLogged != nullptr) {
            EXPECT_NE(std::string::npos,
                      log.find(std::string("[ERROR][Server] ") + c.mLogged + "\n"))
                << log;
            EXPECT_EQ(bytes({160}), mClient->receive());
        } else {
            EXPECT_EQ(std::string::npos, log.find("==="));
            EXPECT_EQ("", mClient->receive(100));
        }
    }
}

TEST_F(CheatReportTest, ReportWithoutAPlayerIsIgnored) {
    mSlot->setPlayerIndex(-1);
    const std::string log = sendAndDrain(cheat(3, "abc"));
    EXPECT_EQ(std::string::npos, log.find("===abc==="));
    EXPECT_EQ("", mClient->receive(100));
}

}  // namespace
