/*
 * Runs real programs against each other: bot pools connect to a started Worldhost, which asks a
 * started Gatehost to check their logins. SetUp starts the Gatehost on a picked port and waits for
 * its ready line before the Worldhost is configured with that port, so the order of the two starts
 * matters. The tests drive the pools through login, create, stop and reconnect, and judge the
 * outcome by the pools' counters and the Worldhost's output. TearDown ends the world by a signal
 * and expects exit code 0.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "Projects/Gatehost/support/GatehostProcess.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/FreePort.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "support/WaitFor.h"
#include "tools/botclient/BotPool.h"

namespace {

constexpr Engine::Int32 kBots = 4;
constexpr Engine::Int32 kWorldServerID = 3;

// The whole login road as programs: the Worldhost program with the tests' MariaDB, its
// Skirmbroker and the fake payment and GM servers, and a Gatehost of its own that checks HM
// codes with "hmkey" and reads Internal tokens from the tests' Redis.
class LoginRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramProcess("Worldhost").isBuilt() || !ProgramProcess("Gatehost").isBuilt())
            GTEST_SKIP() << "the programs are not built";
        if (!WorldPeers::hasDatabase() || std::getenv("GS_REDIS_PORT") == nullptr)
            GTEST_SKIP() << "the tests' MariaDB and Redis are not named";
        // One Redis serves both sides: the Gatehost configuration below names this port, and
        // botConfig() passes it to the bots.
        mRedisPort = static_cast<Engine::UInt16>(std::atoi(std::getenv("GS_REDIS_PORT")));
        ASSERT_TRUE(mPeers.start());

        const int gatehostPort = pickFreePort();
        mGatehostDir.write("gh.config",
                           "[Main]\nServicePort = " + std::to_string(gatehostPort) +
                               "\nAuthWorkerNum = 1\nOptions = " + mGatehostDir.path() +
                               "/gh.json\nAuthHandlerName = AT_HM,AT_Internal\nAllowUnverified = "
                               "1\n[VerifyUrl]\nVerifyUrl_AT_HM = local\nVerifyUrl_AT_Internal = "
                               "127.0.0.1:" +
                               std::to_string(mRedisPort) + "\n");
        mGatehostDir.write("gh.json", "{ \"HM_AppKey\": \"hmkey\" }");
        ASSERT_TRUE(mGatehost.start(mGatehostDir.path()));
        ASSERT_TRUE(mGatehost.waitForOutput("Startup ok.", WorldPeers::kStartMs))
            << mGatehost.output();

        mWorldDir.write("tlog.xml", kTlogXml);
        mWorldDir.write(
            "wh.config",
            mPeers.config("[AuthClient]\nHostport = " + std::to_string(gatehostPort) + "\n"));
        mWorld.reset(new WorldhostProcess(mWorldDir));
        ASSERT_TRUE(mWorld->start({}));
        ASSERT_TRUE(mWorld->waitForOutput("Worldhost startup ok")) << mWorld->output();
    }

    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp skipped or failed, and then the world may not
        // have been created.
        if (!mWorld) return;
        // Exit code 0 is required after the signal, so a crash while shutting down fails the test
        // too. The peers and the Gatehost are members and still exist here.
        mWorld->signal(31);
        EXPECT_EQ(0, mWorld->waitExit()) << mWorld->output();
    }

    // The prefix separates the accounts of the tests: "road" yields account hm_road3 with the
    // character road3.
    BotConfig botConfig(const std::string& prefix) const {
        BotConfig config;
        config.mPort = static_cast<Engine::UInt16>(mPeers.servicePort());
        config.mHMKey = "hmkey";
        config.mServerID = kWorldServerID;
        config.mAccountPrefix = prefix;
        config.mRedisPort = mRedisPort;
        return config;
    }

    // A started pool of kBots bots.
    std::unique_ptr<BotPool> startPool(const BotConfig& config) {
        std::unique_ptr<BotPool> pool(new BotPool(config));
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns a pool.
        EXPECT_TRUE(pool->connect(kBots));
        EXPECT_TRUE(pool->start());
        return pool;
    }

    // Members are destroyed from the bottom up, so the world process goes before its directory,
    // the Gatehost and the peers it talks to.
    WorldPeers mPeers;
    ScratchDir mGatehostDir;
    GatehostProcess mGatehost;
    ScratchDir mWorldDir;
    std::unique_ptr<WorldhostProcess> mWorld;
    Engine::UInt16 mRedisPort = 0;
};

TEST_F(LoginRoadTest, BotsCreateLogOutLogInAgainTakeOverAndResumeBySession) {
    // Create: the first login finds no character.
    std::unique_ptr<BotPool> makers = startPool(botConfig("road"));
    makers->login();
    ASSERT_TRUE(waitFor([&] { return makers->stats().mMustCreate == kBots; })) << mWorld->output();
    makers->create();
    ASSERT_TRUE(waitFor([&] { return makers->stats().mCreated == kBots; })) << mWorld->output();
    EXPECT_EQ(0, makers->stats().mCreateRefused);
    for (const std::string& session : makers->sessions()) EXPECT_EQ("", session);
    // Bots are numbered from 0, so road3 is the last of the four.
    ASSERT_TRUE(mWorld->waitForOutput("Player [hm_road3:road3] online."));

    // Log out, and in again: the character in memory is bound at once, with a session.
    makers->stop();
    // Waiting for the old player to go off line keeps the next login a plain one; with the player
    // still bound it would be a take-over.
    ASSERT_TRUE(mWorld->waitForOutput("Player [hm_road3:road3] offline.")) << mWorld->output();
    std::unique_ptr<BotPool> again = startPool(botConfig("road"));
    again->login();
    ASSERT_TRUE(waitFor([&] { return again->stats().mLoggedIn == kBots; })) << mWorld->output();
    EXPECT_EQ(0, again->stats().mMustCreate);
    for (const std::string& session : again->sessions()) EXPECT_EQ(32u, session.size());

    // Take over: the same accounts from new connections kick the old ones.
    std::unique_ptr<BotPool> thieves = startPool(botConfig("road"));
    thieves->login();
    ASSERT_TRUE(waitFor([&] { return thieves->stats().mLoggedIn == kBots; })) << mWorld->output();
    // The pool "again" must stay alive up to here, since its own counter records the kicks.
    ASSERT_TRUE(waitFor([&] { return again->stats().mKicked == kBots; })) << mWorld->output();
    EXPECT_EQ(0, thieves->stats().mMustCreate);
    // Log lines leave the world through a writer thread.
    EXPECT_TRUE(mWorld->waitForOutput("Kick client[127.0.0.1] by client[127.0.0.1]."))
        << mWorld->output();

    // Re-login by session from new connections.
    thieves->reconnect();
    ASSERT_TRUE(waitFor([&] { return thieves->stats().mReLoggedIn == kBots; })) << mWorld->output();
    // As many re-logins sent as accepted shows that each bot needed just one attempt.
    EXPECT_EQ(kBots, thieves->stats().mReLoginsSent);
    EXPECT_EQ(0, thieves->stats().mRefused);
    EXPECT_EQ(0, thieves->stats().mBadFrames);
}

TEST_F(LoginRoadTest, InternalChannelLogsInWithATokenSetInRedis) {
    BotConfig config = botConfig("tok");
    config.mAuthType = 1;  // AT_Internal
    std::unique_ptr<BotPool> pool = startPool(config);
    pool->login();
    ASSERT_TRUE(waitFor([&] { return pool->stats().mMustCreate == kBots; })) << mWorld->output();
    EXPECT_EQ(0, pool->stats().mTokenErrors);
    pool->create();
    ASSERT_TRUE(waitFor([&] { return pool->stats().mCreated == kBots; })) << mWorld->output();
    // The account is the token's value as stored.
    EXPECT_TRUE(mWorld->waitForOutput("Player [tok0:tok0] created."))
        << mWorld->output();
}

}  // namespace
