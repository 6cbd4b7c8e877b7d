#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Gatehost/support/GatehostProcess.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/FreePort.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "support/WaitFor.h"
#include "tools/botclient/BotPool.h"

namespace {

// As many bots as the bot program runs in its own crowd test, in its pools of 500.
constexpr int kBots = 1000;
constexpr int kBotsPerPool = 500;
constexpr Engine::Int32 kWorldServerID = 3;
// Each phase of the crowd, bounded.
constexpr int kPhaseMs = 180000;

// A crowd through the real programs as the bot program drives it against a local run: the
// Worldhost program with the tests' MariaDB and the sample limits on clients and on
// connections waiting to log in, a Gatehost of its own checking HM codes, and kBots bots that
// log in, create, come back on new connections by login and then again by session. PingTime
// is short so that, as in a local run up for minutes, the world has been up longer than it
// when the crowd comes back: the ten-second keep-alive check then runs during the storms.
class ResumeRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramProcess("Worldhost").isBuilt() || !ProgramProcess("Gatehost").isBuilt())
            GTEST_SKIP() << "the programs are not built";
        if (!WorldPeers::hasDatabase()) GTEST_SKIP() << "the tests' MariaDB is not named";
        ASSERT_TRUE(mPeers.start());
        const int gatehostPort = pickFreePort();
        mGatehostDir.write("gh.config",
                           "[Main]\nServicePort = " + std::to_string(gatehostPort) +
                               "\nAuthWorkerNum = 1\nOptions = " + mGatehostDir.path() +
                               "/gh.json\nAuthHandlerName = AT_HM\n[VerifyUrl]\nVerifyUrl_AT_HM "
                               "= local\n");
        mGatehostDir.write("gh.json", "{ \"HM_AppKey\": \"hmkey\" }");
        ASSERT_TRUE(mGatehost.start(mGatehostDir.path()));
        ASSERT_TRUE(mGatehost.waitForOutput("Startup ok.", WorldPeers::kStartMs))
            << mGatehost.output();

        mWorldDir.write("tlog.xml", kTlogXml);
        // The sample world's limits on clients and loads; room for the crowd's data, and for
        // its logins, which all come from one address.
        mWorldDir.write(
            "wh.config",
            mPeers.config("[Main]\nMaxClients = 2000\nLoginTimeout = 60000\n"
                          "MaxPendingLoginsPerAddress = 2000\n[Game]\nPingTime = 20000\nMaxPlayers = " +
                          std::to_string(kBots + 64) + "\nMaxRoles = " +
                          std::to_string(3 * kBots + 64) + "\nMaxItems = " +
                          std::to_string(40 * kBots + 1000) + "\n[AuthClient]\nHostport = " +
                          std::to_string(gatehostPort) + "\n"));
        mWorld.reset(new WorldhostProcess(mWorldDir));
        ASSERT_TRUE(mWorld->start({}));
        ASSERT_TRUE(mWorld->waitForOutput("Worldhost startup ok")) << mWorld->output();
    }

    void TearDown() override {
        for (std::unique_ptr<BotPool>& pool : mPools) pool->stop();
        if (!mWorld) return;
        mWorld->signal(31);
        // The orderly stop saves every player of the crowd first: a few bounded waits.
        int status = ProgramProcess::kStillRunning;
        for (int wait = 0; wait < 3 && status == ProgramProcess::kStillRunning; ++wait)
            status = mWorld->waitExit();
        EXPECT_EQ(0, status) << tail();
    }

    BotStats total() const {
        BotStats sum;
        for (const std::unique_ptr<BotPool>& pool : mPools) sum += pool->stats();
        return sum;
    }
    void each(void (BotPool::*operation)()) {
        for (std::unique_ptr<BotPool>& pool : mPools) (pool.get()->*operation)();
    }
    std::string tail() const {
        const std::string out = mWorld ? mWorld->output() : std::string();
        return out.size() > 6000 ? out.substr(out.size() - 6000) : out;
    }

    WorldPeers mPeers;
    ScratchDir mGatehostDir;
    GatehostProcess mGatehost;
    ScratchDir mWorldDir;
    std::unique_ptr<WorldhostProcess> mWorld;
    std::vector<std::unique_ptr<BotPool>> mPools;
};

TEST_F(ResumeRoadTest, ACrowdComesBackBySessionWithoutAConnectionLost) {
    // Accounts of this run only (names of at most 18 bytes).
    const std::string prefix = "rs" + std::to_string(getpid() % 100000) + "p";
    for (int made = 0; made < kBots; made += kBotsPerPool) {
        BotConfig config;
        config.mPort = static_cast<Engine::UInt16>(mPeers.servicePort());
        config.mHMKey = "hmkey";
        config.mServerID = kWorldServerID;
        config.mAccountPrefix = prefix + std::to_string(mPools.size()) + "_";
        mPools.emplace_back(new BotPool(config));
        ASSERT_TRUE(mPools.back()->connect(std::min(kBotsPerPool, kBots - made)));
        ASSERT_TRUE(mPools.back()->start());
    }
    ASSERT_TRUE(waitFor([&] { return total().mGreeted == kBots; }, kPhaseMs)) << tail();

    each(&BotPool::login);
    ASSERT_TRUE(waitFor([&] { return total().mMustCreate + total().mRefused >= kBots; }, kPhaseMs))
        << tail();
    ASSERT_EQ(kBots, total().mMustCreate) << tail();
    each(&BotPool::create);
    ASSERT_TRUE(waitFor([&] { return total().mCreated + total().mCreateRefused >= kBots; },
                        kPhaseMs))
        << tail();
    ASSERT_EQ(kBots, total().mCreated) << tail();

    // Back on new connections by login, which gives each a session ...
    const BotStats created = total();
    each(&BotPool::reconnect);
    ASSERT_TRUE(waitFor(
        [&] {
            const BotStats s = total();
            return s.mLoggedIn + s.mRefused + s.mClosed >=
                   created.mLoggedIn + created.mRefused + created.mClosed + kBots;
        },
        kPhaseMs))
        << tail();
    const BotStats relogged = total();
    ASSERT_EQ(created.mLoggedIn + kBots, relogged.mLoggedIn) << tail();

    // ... and again by that session, while the last connections are still being closed.
    each(&BotPool::reconnect);
    const bool done = waitFor(
        [&] {
            const BotStats s = total();
            return s.mReLoggedIn + s.mRefused + s.mClosed >=
                   relogged.mRefused + relogged.mClosed + kBots;
        },
        kPhaseMs);
    const BotStats resumed = total();
    EXPECT_TRUE(done) << resumed.mReLoggedIn << " of " << kBots << " resumed\n" << tail();
    EXPECT_EQ(kBots, resumed.mReLoginsSent);
    EXPECT_EQ(kBots, resumed.mReLoggedIn);
    EXPECT_EQ(relogged.mRefused, resumed.mRefused);
    EXPECT_EQ(relogged.mClosed, resumed.mClosed) << "connections closed by the server";
}

}  // namespace
