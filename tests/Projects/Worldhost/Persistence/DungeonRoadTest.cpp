// A dungeon end to end: a bot enters the sample's first plain dungeon through the real
// Gatehost and Worldhost, finishes it with a report signed as the game client signs it and
// gets its experience, money, a resource and loot; the world holds them at once, the rows of
// MariaDB after an orderly stop, and the bot finds them again after the restart.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/ModifiedAttributeType.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"
#include "support/RoadWorld.h"
#include "tools/botclient/SceneMessages.h"

namespace {

const char* const kPrefix = "dungeonroad";
// The sample's "Meadow Path": a plain dungeon (kind 2) from level 1, no daily count, no
// minimum stay, six vitality, 60 experience and 300 money, reward id 201.
constexpr Engine::Int32 kDungeonID = 20101;
constexpr Engine::Int32 kRewardID = 201;
constexpr Engine::Int32 kRewardExp = 60;
constexpr Engine::Int32 kRewardMoney = 300;
constexpr Engine::Int32 kVitality = 6;
// The draw the reward script answers: three whetstones and five spar (resource 7).
constexpr Engine::Int32 kWhetstoneType = 5;
constexpr Engine::Int32 kWhetstoneID = 55010001;
constexpr Engine::Int32 kWhetstones = 3;
constexpr Engine::Int32 kSparResource = 7;
constexpr Engine::Int32 kSpar = 5;
const char* const kDrawAnswer =
    "\nInstance.answers['calReward'] = [[5, 55010001, 3], [7, 5]]\n";
// The play time and stars the bot claims: one second fits any stay the server measured.
constexpr Engine::Int32 kCostTime = 1;
constexpr Engine::Int8 kStars = 3;
// The initial scene.
constexpr Engine::Int32 kTown = 10000;

class DungeonRoadTest : public RoadWorld {
protected:
    std::unique_ptr<BotPool> logIn() { return RoadWorld::logIn(kPrefix); }

    // The first entry answer or view of a scene after the seen scene messages.
    static BotScene::EnterScene entryOf(BotPool& bots, Engine::Int32 sceneID, size_t& seen) {
        BotScene::EnterScene scene;
        for (;;) {
            const std::string message = bots.waitForSceneMessage(0, seen, kRoadWaitMs);
            if (message.empty()) return BotScene::EnterScene();
            ++seen;
            if (BotScene::parseEnterScene(message, scene) && scene.mSceneID == sceneID)
                return scene;
        }
    }

    // The bot's attribute value of a kind as the last notice gave it (-1 when none came).
    static Engine::Int32 noticed(BotPool& bots, Engine::Int32 type, Engine::Int32 value) {
        const BotItems items = bots.waitForItems(
            0,
            [&](const BotItems& seen) {
                auto found = seen.mAttributes.find(type);
                return found != seen.mAttributes.end() && found->second == value;
            },
            kRoadWaitMs);
        auto found = items.mAttributes.find(type);
        return found != items.mAttributes.end() ? found->second : -1;
    }
};

// The finish reply lists exactly what was given; a second report for the same entry (its
// scene index already given back) gives nothing and sends the bot back to the town.
TEST_F(DungeonRoadTest, ASignedFinishGivesItsRewardsWhichSurviveAnOrderlyRestart) {
    appendScript("systems/commReward.py", kDrawAnswer);
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bot = logIn();
    ASSERT_EQ(1, bot->stats().mCreated) << allOutput();
    const BotPlayerInfo made = lastPlayerInfo(*bot, 0);
    ASSERT_GE(made.mVitality, kVitality);
    EXPECT_EQ(0, bot->items(0).bagCount(kWhetstoneType, kWhetstoneID));
    const std::string who = "'" + made.mUUID + "'";

    size_t seen = 0;
    bot->enterScene(0, kDungeonID);
    const BotScene::EnterScene entered = entryOf(*bot, kDungeonID, seen);
    ASSERT_EQ(Err_Ok, entered.mResult) << allOutput();
    ASSERT_GE(entered.mSceneIndex, 0);

    bot->finishScene(0, kDungeonID, entered.mSceneIndex, kCostTime, kStars);
    ASSERT_TRUE(waitFor([&] { return !bot->dungeonMessages(0).empty(); }, kRoadWaitMs))
        << allOutput();
    const std::string reply = bot->dungeonMessages(0)[0];
    ASSERT_EQ(sizeof(S2CFinishScene) + sizeof(ResBase) + sizeof(ItemBase), reply.size());
    const S2CFinishScene header = recordAt<S2CFinishScene>(reply);
    EXPECT_EQ(S2C_FinishScene, +header.mProtocol);
    EXPECT_EQ(kRewardID, +header.mCardID);
    EXPECT_EQ(kRewardExp, +header.mLoot.mExp);
    EXPECT_EQ(kRewardMoney, +header.mLoot.mMoney);
    EXPECT_EQ(1, +header.mLoot.mResNum);
    EXPECT_EQ(1, +header.mLoot.mItemNum);
    const ResBase resource = recordAt<ResBase>(reply, sizeof(S2CFinishScene));
    EXPECT_EQ(kSparResource, +resource.mResID);
    EXPECT_EQ(kSpar, +resource.mNum);
    const ItemBase loot = recordAt<ItemBase>(reply, sizeof(S2CFinishScene) + sizeof(ResBase));
    EXPECT_EQ(kWhetstoneType, +loot.mType);
    EXPECT_EQ(kWhetstoneID, +loot.mID);
    EXPECT_EQ(kWhetstones, +loot.mNum);

    // In the world at once: the notices carry the new values (a new character starts without
    // experience) and the bag lists the loot.
    // (Vitality is read only here: it grows back with time.)
    EXPECT_EQ(made.mMoney + kRewardMoney, noticed(*bot, MAT_Money, made.mMoney + kRewardMoney));
    EXPECT_EQ(kRewardExp, noticed(*bot, MAT_Experience, kRewardExp));
    EXPECT_EQ(made.mSpar + kSpar, noticed(*bot, MAT_Spar, made.mSpar + kSpar));
    EXPECT_EQ(made.mVitality - kVitality,
              noticed(*bot, MAT_Vitality, made.mVitality - kVitality));
    bot->requestBag(0);
    const BotItems bag = bot->waitForItems(
        0, [](const BotItems& items) { return items.mBagListings > 1; }, kRoadWaitMs);
    EXPECT_EQ(kWhetstones, bag.bagCount(kWhetstoneType, kWhetstoneID));

    // The same report again matches no held index: nothing more, back to the town.
    bot->finishScene(0, kDungeonID, entered.mSceneIndex, kCostTime, kStars);
    const BotScene::EnterScene town = entryOf(*bot, kTown, seen);
    EXPECT_EQ(kTown, town.mSceneID) << allOutput();
    EXPECT_EQ(1u, bot->dungeonMessages(0).size());

    stopWorld();
    bot->stop();
    EXPECT_EQ((std::vector<std::string>{std::to_string(made.mMoney + kRewardMoney) + "|" +
                                        std::to_string(kRewardExp) + "|" +
                                        std::to_string(made.mSpar + kSpar)}),
              rows("SELECT CONCAT_WS('|', money, experience, spar) FROM Player "
                   "WHERE uuid = " +
                   who));
    EXPECT_EQ(std::vector<std::string>{std::to_string(kWhetstones)},
              rows("SELECT SUM(itemNum) FROM Item WHERE itemID = " +
                   std::to_string(kWhetstoneID) + " AND playerUUID = " + who));

    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> again = logIn();
    EXPECT_EQ(0, again->stats().mCreatesSent);
    const BotPlayerInfo back = lastPlayerInfo(*again, 0);
    EXPECT_EQ(made.mUUID, back.mUUID);
    EXPECT_EQ(made.mMoney + kRewardMoney, back.mMoney);
    EXPECT_EQ(made.mSpar + kSpar, back.mSpar);
    EXPECT_EQ(kWhetstones, again->items(0).bagCount(kWhetstoneType, kWhetstoneID));
    again->stop();
}

}  // namespace
