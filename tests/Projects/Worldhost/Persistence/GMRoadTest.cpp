// The GM tool's work on a logged-in bot through the real programs: the fake GM tool looks the
// player up, mails, mutes, bans and kicks him, and the ban decides his next logins. The world
// runs on a game database of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "Projects/GMClient/GMProtocols.h"
#include "Projects/Worldhost/support/FakeGMTool.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/PrivateGameDatabase.h"
#include "support/ScratchDir.h"
#include "support/WaitFor.h"
#include "tools/botclient/BotPool.h"

namespace {

constexpr Engine::Int32 kWorldServerID = 3;
constexpr Engine::Int64 kHour = 3600;
// Bot accounts are "hm_" + prefix + index, their characters prefix + index.
const char* const kPrefix = "gmr";
const char* const kName = "gmr0";

class GMRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramProcess("Worldhost").isBuilt()) GTEST_SKIP() << "Worldhost is not built";
        if (!mDatabase.create()) {
            if (mDatabase.skipped()) GTEST_SKIP() << mDatabase.error();
            FAIL() << mDatabase.error();
        }
        ASSERT_TRUE(mPeers.start());
        ASSERT_TRUE(mTool.start()) << mTool.output();
        mWorldDir.write("tlog.xml", kTlogXml);
        mWorldDir.write(
            "wh.config",
            mPeers.config("[GameDatabase]\nDatabase = " + mDatabase.name() +
                          "\n[GMClient]\nHostport = " + std::to_string(mTool.port()) + "\n"));
        mWorld.reset(new WorldhostProcess(mWorldDir));
        ASSERT_TRUE(mWorld->start({}));
        ASSERT_TRUE(mWorld->waitForOutput("Worldhost startup ok")) << mWorld->output();
        ASSERT_TRUE(mTool.waitForOutput("login of server 3 Test")) << mTool.output();
    }

    void TearDown() override {
        if (!mWorld) return;
        mWorld->signal(31);
        EXPECT_EQ(0, mWorld->waitExit()) << mWorld->output();
    }

    // A started pool of one bot that logs in.
    std::unique_ptr<BotPool> logIn() {
        BotConfig config;
        config.mPort = static_cast<Engine::UInt16>(mPeers.servicePort());
        config.mHMKey = "hmkey";
        config.mServerID = kWorldServerID;
        config.mAccountPrefix = kPrefix;
        std::unique_ptr<BotPool> pool(new BotPool(config));
        EXPECT_TRUE(pool->connect(1));
        EXPECT_TRUE(pool->start());
        pool->login();
        return pool;
    }

    // A column of the character's row, -1 without the row.
    Engine::Int64 column(const std::string& name) {
        return mDatabase.number("SELECT " + name + " FROM Player WHERE name = '" + kName + "'");
    }
    // Waits until the column is stored within [low, high]; its last value.
    Engine::Int64 waitColumn(const std::string& name, Engine::Int64 low, Engine::Int64 high) {
        Engine::Int64 value = -1;
        (void)waitFor([&] {
            value = column(name);
            return value >= low && value <= high;
        });
        return value;
    }

    PrivateGameDatabase mDatabase;
    WorldPeers mPeers;
    FakeGMTool mTool;
    ScratchDir mWorldDir;
    std::unique_ptr<WorldhostProcess> mWorld;
};

TEST_F(GMRoadTest, TheToolLooksUpMailsMutesBansAndKicksALoggedInPlayer) {
    std::unique_ptr<BotPool> bot = logIn();
    ASSERT_TRUE(waitFor([&] { return bot->stats().mMustCreate == 1; })) << mWorld->output();
    bot->create();
    ASSERT_TRUE(waitFor([&] { return bot->stats().mCreated == 1; })) << mWorld->output();
    ASSERT_TRUE(mWorld->waitForOutput("Player [hm_gmr0:gmr0] online.")) << mWorld->output();

    // The on-line check answers the live record.
    const std::string check =
        mTool.ask("check", GMA_PlayerCheckOnLine, R"({"ServerID":3,"Name":"gmr0"})");
    EXPECT_EQ(0u, check.find("0 body {")) << check;
    for (const char* field : {R"("Account":"hm_gmr0")", R"("Name":"gmr0")", R"("ServerID":3)",
                              R"("Level":1)", R"("Ban":0)", R"("Mute":0)"}) {
        EXPECT_NE(std::string::npos, check.find(field)) << field << " in " << check;
    }
    EXPECT_EQ("6 body null\\n",
              mTool.ask("check-nobody", GMA_PlayerCheckOnLine, R"({"ServerID":3,"Name":"gmr9"})"));

    // Mail to him is stored for his name.
    EXPECT_EQ("0 body {}",
              mTool.ask("mail", GMA_Mail,
                        R"({"Flag":0,"Time":0,"ValidTime":0,"Mail":"road head^road body",)"
                        R"("Items":[{"ItemType":1,"ItemID":2,"Num":3}],"Name":["gmr0"]})"));
    EXPECT_TRUE(waitFor([&] {
        return mDatabase.number(
                   "SELECT COUNT(*) FROM Mail WHERE recverName = 'gmr0' AND toAll = 0 AND head = "
                   "'road head' AND body = 'road body' AND items = '1,2,3;'") == 1;
    }));

    // Mute and ban for an hour: both end times are saved; he stays connected.
    const Engine::Int64 before = std::time(nullptr);
    EXPECT_EQ("0 body {}", mTool.ask("mute", GMA_Mute, R"({"Flag":0,"Name":"gmr0","Long":3600})"));
    EXPECT_EQ("0 body {}", mTool.ask("ban", GMA_Ban, R"({"Flag":0,"Name":"gmr0","Long":3600})"));
    const Engine::Int64 after = std::time(nullptr);
    const Engine::Int64 chatEnd = waitColumn("forbiddenChat", before + kHour, after + kHour);
    EXPECT_GE(chatEnd, before + kHour);
    EXPECT_LE(chatEnd, after + kHour);
    const Engine::Int64 loginEnd = waitColumn("forbiddenLogin", before + kHour, after + kHour);
    EXPECT_GE(loginEnd, before + kHour);
    EXPECT_LE(loginEnd, after + kHour);
    EXPECT_FALSE(bot->isClosed(0)) << "a ban takes effect at the next login";

    // The kick closes his connection; a GM kick sends no take-over notice.
    EXPECT_EQ("0 body {}", mTool.ask("kick", GMA_Kick, R"({"Flag":0,"Name":"gmr0"})"));
    EXPECT_TRUE(waitFor([&] { return bot->isClosed(0); })) << mWorld->output();
    EXPECT_EQ(0, bot->stats().mKicked);
    ASSERT_TRUE(mWorld->waitForOutput("Player [hm_gmr0:gmr0] offline.")) << mWorld->output();
    bot->stop();

    // Banned: his next login is refused.
    std::unique_ptr<BotPool> banned = logIn();
    ASSERT_TRUE(waitFor([&] { return banned->stats().mRefused == 1; })) << mWorld->output();
    EXPECT_EQ(0, banned->stats().mLoggedIn);
    banned->stop();

    // A ban that ends at once lets him in again.
    EXPECT_EQ("0 body {}", mTool.ask("unban", GMA_Ban, R"({"Flag":1,"Name":"gmr0","Long":0})"));
    std::unique_ptr<BotPool> back = logIn();
    ASSERT_TRUE(waitFor([&] { return back->stats().mLoggedIn == 1; })) << mWorld->output();
    EXPECT_EQ(0, back->stats().mRefused);
    EXPECT_EQ(0, back->stats().mBadFrames);
}

TEST_F(GMRoadTest, ARestartedToolGetsTheLinkBackAndIsServed) {
    std::unique_ptr<BotPool> bot = logIn();
    ASSERT_TRUE(waitFor([&] { return bot->stats().mMustCreate == 1; })) << mWorld->output();
    bot->create();
    ASSERT_TRUE(waitFor([&] { return bot->stats().mCreated == 1; })) << mWorld->output();

    ASSERT_TRUE(mTool.restart()) << mTool.output();
    ASSERT_TRUE(mTool.waitForOutput("login of server 3 Test")) << mTool.output();
    ASSERT_TRUE(mWorld->waitForOutput("Reconnecting to GM server...")) << mWorld->output();
    const std::string check =
        mTool.ask("after-restart", GMA_PlayerCheckOnLine, R"({"ServerID":3,"Name":"gmr0"})");
    EXPECT_NE(std::string::npos, check.find(R"("Account":"hm_gmr0")")) << check;
    // The player was never touched by the tool's absence.
    EXPECT_FALSE(bot->isClosed(0));
}

}  // namespace
