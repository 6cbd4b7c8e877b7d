// Stays that a login does not resume, end to end: characters whose stored scene is a dungeon
// left longer ago than StayTime (a loaded stay starts at the logout time) or a scene that is
// never resumed come back into the town on one of its lines, where the others see them walk
// and they see the others walk.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/RoadWorld.h"
#include "tools/botclient/SceneMessages.h"

namespace {

const char* const kPrefix = "resume";
// The sample town (the initial scene), the sample's first dungeon and a scene of kind 5.
constexpr Engine::Int32 kTown = 10000;
constexpr Engine::Int32 kDungeon = 20101;
constexpr Engine::Int32 kNeverResumed = 50001;
// Seconds the dungeon's player logged out before he logs in again: above StayTime (600).
constexpr Engine::Int32 kAbsence = 3600;
constexpr Engine::Int32 kBots = 3;
constexpr Engine::UInt8 kEnterScene = 44;
constexpr Engine::UInt8 kMoveAnswer = 14;
constexpr Engine::UInt8 kWalk = 17;

class SceneResumeRoadTest : public RoadWorld {
protected:
    // The bot's next scene message of the wanted id after those it has read; "" when none
    // comes.
    std::string next(BotPool& bots, Engine::Int32 bot, Engine::UInt8 wanted) {
        for (;;) {
            const std::string message = bots.waitForSceneMessage(bot, mSeen[bot], kRoadWaitMs);
            if (message.empty()) return message;
            ++mSeen[bot];
            if (static_cast<Engine::UInt8>(message[0]) == wanted) return message;
        }
    }

    std::vector<size_t> mSeen = std::vector<size_t>(kBots, 0);
};

TEST_F(SceneResumeRoadTest, AStayThatIsNotResumedComesBackOnALineOfTheTown) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> made = startPool(kBots, kPrefix);
    made->login();
    made->create();
    ASSERT_TRUE(made->waitUntilPlaying(kBots, kRoadWaitMs)) << allOutput();
    stopWorld();
    made->stop();

    // Bot 0 stays in the town; bot 1 left a dungeon an hour ago, bot 2 a scene never resumed
    // just now.
    const Engine::Int32 stored[kBots] = {kTown, kDungeon, kNeverResumed};
    const Engine::Int32 absence[kBots] = {0, kAbsence, 0};
    for (Engine::Int32 bot = 1; bot < kBots; ++bot) {
        ASSERT_TRUE(mDatabase.execute("UPDATE Player SET sceneID = " + std::to_string(stored[bot]) +
                                      ", logoutTime = logoutTime - " +
                                      std::to_string(absence[bot]) + " WHERE account = 'hm_" +
                                      kPrefix + std::to_string(bot) + "'"));
    }
    EXPECT_EQ((std::vector<std::string>{"10000", "20101", "50001"}),
              rows("SELECT sceneID FROM Player ORDER BY account"));

    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = startPool(kBots, kPrefix);
    bots->login();
    ASSERT_TRUE(bots->waitUntilPlaying(kBots, kRoadWaitMs)) << allOutput();
    EXPECT_EQ(0, bots->stats().mCreatesSent);
    BotScene::EnterScene scene;
    for (Engine::Int32 bot = 0; bot < kBots; ++bot) {
        SCOPED_TRACE(stored[bot]);
        ASSERT_TRUE(BotScene::parseEnterScene(next(*bots, bot, kEnterScene), scene)) << allOutput();
        EXPECT_EQ(kTown, scene.mSceneID);
        EXPECT_EQ(-1, scene.mSceneIndex);
    }

    // Each walks in turn; both others see the walk.
    for (Engine::Int32 walker = 0; walker < kBots; ++walker) {
        SCOPED_TRACE(stored[walker]);
        const Engine::Int32 x = 100 + walker;
        const Engine::Int32 y = 200 + walker;
        bots->moveTo(walker, x, y);
        Engine::Int32 ok = -1;
        ASSERT_TRUE(BotScene::parseMoveAnswer(next(*bots, walker, kMoveAnswer), ok));
        EXPECT_EQ(1, ok);
        for (Engine::Int32 watcher = 0; watcher < kBots; ++watcher) {
            if (watcher == walker) continue;
            Engine::Int32 index = -1, seenX = 0, seenY = 0;
            ASSERT_TRUE(BotScene::parseWalk(next(*bots, watcher, kWalk), index, seenX, seenY))
                << "bot " << watcher << " does not see the walk";
            EXPECT_EQ(x, seenX);
            EXPECT_EQ(y, seenY);
        }
    }
    bots->stop();
}

}  // namespace
