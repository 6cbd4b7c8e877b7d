#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/LoopbackPeer.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "support/WaitFor.h"
#include "tools/botclient/BotPool.h"

// Connections of the real Worldhost program that never log in: they are closed after the
// login deadline, and one address holds only so many of them at once, so that silent sockets
// cannot keep real players out.

namespace {

constexpr Engine::Int32 kWorldServerID = 3;

int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

class PendingLoginRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramProcess("Worldhost").isBuilt()) GTEST_SKIP() << "the programs are not built";
        if (!WorldPeers::hasDatabase()) GTEST_SKIP() << "the tests' MariaDB is not named";
        ASSERT_TRUE(mPeers.start());
    }

    void startWorld(const std::string& mainLines) {
        mWorldDir.write("tlog.xml", kTlogXml);
        mWorldDir.write("wh.config", mPeers.config("[Main]\n" + mainLines));
        mWorld.reset(new WorldhostProcess(mWorldDir));
        ASSERT_TRUE(mWorld->start({}));
        ASSERT_TRUE(mWorld->waitForOutput("Worldhost startup ok")) << mWorld->output();
    }

    void TearDown() override {
        for (int fd : mSockets) ::close(fd);
        if (!mWorld) return;
        mWorld->signal(31);
        EXPECT_EQ(0, mWorld->waitExit()) << mWorld->output();
    }

    // A connection from source that says nothing; -1 on failure.
    int silent(const char* source) {
        const int fd = LoopbackPeer::connectFrom(source, mPeers.servicePort());
        if (fd >= 0) mSockets.push_back(fd);
        return fd;
    }

    // One bot that logs in (a new account: the world asks it to create a character).
    std::unique_ptr<BotPool> loginBot(const std::string& prefix) {
        BotConfig config;
        config.mPort = static_cast<Engine::UInt16>(mPeers.servicePort());
        config.mHMKey = "hmkey";
        config.mServerID = kWorldServerID;
        config.mAccountPrefix = prefix;
        std::unique_ptr<BotPool> pool(new BotPool(config));
        EXPECT_TRUE(pool->connect(1));
        EXPECT_TRUE(pool->start());
        pool->login();
        return pool;
    }

    WorldPeers mPeers;
    ScratchDir mWorldDir;
    std::unique_ptr<WorldhostProcess> mWorld;
    std::vector<int> mSockets;
};

TEST_F(PendingLoginRoadTest, SilentConnectionsGiveTheirSlotsBackAfterTheDeadline) {
    startWorld("MaxClients = 2\nLoginTimeout = 1500\n");
    const int first = silent("127.0.0.2");
    const int second = silent("127.0.0.2");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_TRUE(waitFor([&] { return occurrences(mWorld->output(), " connected.") >= 2; }))
        << mWorld->output();
    // While they hold the places the server is full.
    const int turnedAway = silent("127.0.0.1");
    ASSERT_GE(turnedAway, 0);
    EXPECT_TRUE(LoopbackPeer::waitClosed(turnedAway, 3000));
    EXPECT_TRUE(mWorld->waitForOutput("Worldhost is full...")) << mWorld->output();

    // After the deadline both are closed, with one line for their address.
    EXPECT_TRUE(LoopbackPeer::waitClosed(first, 5000));
    EXPECT_TRUE(LoopbackPeer::waitClosed(second, 5000));
    // Log lines leave the world through a writer thread.
    const char* closedLine = "from 127.0.0.2 closed: not logged in within 1500 ms";
    EXPECT_TRUE(mWorld->waitForOutput(closedLine)) << mWorld->output();
    EXPECT_EQ(occurrences(mWorld->output(), closedLine), 1) << mWorld->output();

    std::unique_ptr<BotPool> player = loginBot("late");
    EXPECT_TRUE(waitFor([&] { return player->stats().mMustCreate == 1; })) << mWorld->output();
    EXPECT_EQ(player->stats().mClosed, 0);
    player->stop();
}

TEST_F(PendingLoginRoadTest, OneAddressHoldsOnlyItsBoundOfConnectionsNotLoggedIn) {
    startWorld("MaxClients = 16\nLoginTimeout = 60000\nMaxPendingLoginsPerAddress = 3\n");
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) held.push_back(silent("127.0.0.2"));
    ASSERT_TRUE(waitFor([&] { return occurrences(mWorld->output(), " connected.") >= 3; }))
        << mWorld->output();
    // The surplus of that address is refused at once, however many come.
    std::vector<int> surplus;
    for (int i = 0; i < 4; ++i) surplus.push_back(silent("127.0.0.2"));
    for (int fd : surplus) EXPECT_TRUE(LoopbackPeer::waitClosed(fd, 3000));
    const char* refusedLine = "from 127.0.0.2 refused: 3 connections";
    EXPECT_TRUE(mWorld->waitForOutput(refusedLine)) << mWorld->output();
    EXPECT_EQ(occurrences(mWorld->output(), refusedLine), 1) << mWorld->output();
    // Those within the bound stay, and another address logs in meanwhile.
    std::unique_ptr<BotPool> player = loginBot("other");
    EXPECT_TRUE(waitFor([&] { return player->stats().mMustCreate == 1; })) << mWorld->output();
    for (int fd : held) EXPECT_FALSE(LoopbackPeer::waitGone(fd, 10));
    player->stop();
}

}  // namespace
