#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Projects/Worldhost/support/SampleWorld.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "tools/botclient/BotPool.h"
#include "tools/botclient/SceneMessages.h"

namespace {

constexpr int kMessageWaitMs = 60000;
constexpr int kQuietMs = 1000;
// The world's start-up loads every table and script: seconds under the sanitizers.
constexpr int kStartMs = 120000;
// The sample maps: the town (the initial scene) and the harbour, 80 x 30 tiles.
constexpr Engine::Int32 kTown = 10000;
constexpr Engine::Int32 kHarbour = 10001;
constexpr Engine::Int32 kHarbourWidth = 8000;

// Two bots on the real Worldhost (sample tables and scripts, the tests' MariaDB and its
// peers), each reading its scene messages in order.
class BotSceneRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        startSampleWorld(mPeers, mDir, mWorld, kStartMs);
    }

    // The next scene message of the bot, skipping those of other ids than wanted; "" when
    // none comes.
    std::string next(BotPool& bots, Engine::Int32 bot, Engine::UInt8 wanted) {
        for (;;) {
            const std::string message = bots.waitForSceneMessage(bot, mSeen[bot], kMessageWaitMs);
            if (message.empty()) return message;
            ++mSeen[bot];
            if (static_cast<Engine::UInt8>(message[0]) == wanted) return message;
        }
    }

    WorldPeers mPeers;
    ScratchDir mDir;
    ProgramProcess mWorld{"Worldhost"};
    size_t mSeen[2] = {0, 0};
};

TEST_F(BotSceneRoadTest, BotsMeetOnALineWalkThereAndLeave) {
    BotConfig config;
    config.mPort = static_cast<Engine::UInt16>(mPeers.servicePort());
    config.mServerID = 3;
    config.mHMKey = "hmkey";
    config.mAccountPrefix = "sceneroad";
    BotPool bots(config);
    ASSERT_TRUE(bots.connect(2));
    ASSERT_TRUE(bots.start());
    bots.login();
    bots.create();

    // Both come into the town.
    BotScene::EnterScene scene;
    for (Engine::Int32 bot : {0, 1}) {
        ASSERT_TRUE(BotScene::parseEnterScene(next(bots, bot, 44), scene)) << mWorld.output();
        EXPECT_EQ(kTown, scene.mSceneID);
        EXPECT_EQ(-1, scene.mSceneIndex);
    }

    // Bot 0 goes to the harbour: an answer with its scene index, then the harbour's view.
    bots.enterScene(0, kHarbour);
    ASSERT_TRUE(BotScene::parseEnterScene(next(bots, 0, 44), scene)) << mWorld.output();
    EXPECT_EQ(1, scene.mResult);
    EXPECT_EQ(kHarbour, scene.mSceneID);
    EXPECT_GE(scene.mSceneIndex, 0);
    ASSERT_TRUE(BotScene::parseEnterScene(next(bots, 0, 44), scene));
    EXPECT_TRUE(scene.mPlayers.empty());

    // Bot 1 follows and finds bot 0 there; bot 0 sees it arrive.
    bots.enterScene(1, kHarbour);
    ASSERT_TRUE(BotScene::parseEnterScene(next(bots, 1, 44), scene));
    ASSERT_TRUE(BotScene::parseEnterScene(next(bots, 1, 44), scene));
    ASSERT_EQ(1u, scene.mPlayers.size()) << mWorld.output();
    EXPECT_EQ("sceneroad0", scene.mPlayers[0].mName);
    const Engine::Int32 first = scene.mPlayers[0].mIndex;
    BotScene::LinePlayer arrival;
    ASSERT_TRUE(BotScene::parseMoveIn(next(bots, 0, 15), arrival));
    EXPECT_EQ("sceneroad1", arrival.mName);
    const Engine::Int32 second = arrival.mIndex;

    // A walk inside the harbour reaches bot 1; one to the harbour's width is refused.
    bots.moveTo(0, 100, 200);
    Engine::Int32 ok = -1;
    ASSERT_TRUE(BotScene::parseMoveAnswer(next(bots, 0, 14), ok));
    EXPECT_EQ(1, ok);
    Engine::Int32 index = -1, x = 0, y = 0;
    ASSERT_TRUE(BotScene::parseWalk(next(bots, 1, 17), index, x, y));
    EXPECT_EQ(first, index);
    EXPECT_EQ(100, x);
    EXPECT_EQ(200, y);
    bots.moveTo(0, kHarbourWidth, 0);
    ASSERT_TRUE(BotScene::parseMoveAnswer(next(bots, 0, 14), ok));
    EXPECT_EQ(0, ok);

    // Bot 1 leaves: it is back in the town, and bot 0 sees it go.
    bots.leaveScene(1);
    ASSERT_FALSE(next(bots, 1, 45).empty());
    ASSERT_TRUE(BotScene::parseEnterScene(next(bots, 1, 44), scene));
    EXPECT_EQ(kTown, scene.mSceneID);
    EXPECT_EQ(-1, scene.mSceneIndex);
    ASSERT_TRUE(BotScene::parseMoveOut(next(bots, 0, 16), index));
    EXPECT_EQ(second, index);
    // Later walks on the harbour no longer reach it.
    bots.moveTo(0, 10, 10);
    ASSERT_TRUE(BotScene::parseMoveAnswer(next(bots, 0, 14), ok));
    EXPECT_EQ(1, ok);
    (void)bots.waitForSceneMessage(1, mSeen[1] + 100, kQuietMs);
    const std::vector<std::string> seen = bots.sceneMessages(1);
    for (size_t i = mSeen[1]; i < seen.size(); ++i)
        EXPECT_NE(17, static_cast<Engine::UInt8>(seen[i][0])) << "a walk reached the town";
    bots.stop();
}

}  // namespace
