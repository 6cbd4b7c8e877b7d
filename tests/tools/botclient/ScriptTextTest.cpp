#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "Projects/Worldhost/support/SampleWorld.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "support/WaitFor.h"
#include "tools/botclient/BotPool.h"
#include "tools/botclient/TextMessage.h"

namespace {

constexpr int kMessageWaitMs = 60000;

// The world's start-up builds large index pools: seconds under the sanitizers.
constexpr int kStartMs = 120000;

// Two bots logged in to the real Worldhost (with the sample scripts, the tests' MariaDB and
// its peers) exchange script text messages with the scripts.
class BotScriptTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        startSampleWorld(mPeers, mDir, mWorld, kStartMs);
    }

    WorldPeers mPeers;
    ScratchDir mDir;
    ProgramProcess mWorld{"Worldhost"};
};

TEST_F(BotScriptTextTest, ScriptsAnswerTextMessagesAndABadOneClosesOnlyItsConnection) {
    BotConfig config;
    config.mPort = static_cast<Engine::UInt16>(mPeers.servicePort());
    config.mServerID = 3;
    config.mHMKey = "hmkey";
    config.mAccountPrefix = "scripttext";
    BotPool bots(config);
    ASSERT_TRUE(bots.connect(2));
    ASSERT_TRUE(bots.start());
    bots.login();
    bots.create();
    ASSERT_TRUE(bots.waitUntilPlaying(2, 60000)) << mWorld.output();

    // "echo" comes back byte for byte.
    const std::string echo =
        TextMessage("echo").integer(7).real(2.5f).text("ab").integer(-3).bytes();
    bots.sendScriptMessage(0, echo);
    EXPECT_EQ(bots.waitForScriptMessage(0, 0, kMessageWaitMs), echo) << mWorld.output();

    // "menu" opens that NPC's menu: message 49 for NPC 12 with one caption.
    bots.sendScriptMessage(0, TextMessage("menu").integer(12).text("Trade").bytes());
    const std::string menu = bots.waitForScriptMessage(0, 1, kMessageWaitMs);
    ASSERT_EQ(menu.size(), 9u + 64u + 6u) << mWorld.output();
    EXPECT_EQ(menu[0], 49);
    Engine::Int32 npc = 0;
    std::memcpy(&npc, menu.data() + 1, sizeof(npc));
    EXPECT_EQ(npc, 12);
    EXPECT_EQ(std::string(menu.c_str() + 9), "Trade");
    EXPECT_EQ(menu.substr(9 + 64), "Choose");

    // An unknown tag closes the second bot's connection; the first one is still served.
    bots.sendScriptMessage(1, TextMessage("echo").integer(1).badTag().bytes());
    EXPECT_TRUE(waitFor([&] { return bots.isClosed(1); })) << mWorld.output();
    EXPECT_FALSE(bots.isClosed(0));
    const std::string again = TextMessage("echo").text("still here").bytes();
    bots.sendScriptMessage(0, again);
    EXPECT_EQ(bots.waitForScriptMessage(0, 2, kMessageWaitMs), again);
    EXPECT_TRUE(bots.scriptMessages(1).empty());
    EXPECT_TRUE(mWorld.waitForOutput("Decode text protocol failed because of invalid data type.",
                                     kMessageWaitMs))
        << mWorld.output();
    bots.stop();
}

}  // namespace
