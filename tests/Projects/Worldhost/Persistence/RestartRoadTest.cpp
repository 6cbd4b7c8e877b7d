#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/KeepScript.h"
#include "support/RoadWorld.h"
#include "tools/botclient/TextMessage.h"

namespace {

constexpr int kMessageWaitMs = 60000;

// A new character gets these two roles (jobs 2 and 1); the last one made is current.
constexpr Engine::Int32 kFirstRoles = 2;

// What the roles of a player information message wear: job, position, item id and the
// rolled percents, in role order.
std::vector<std::string> wornItems(const BotPlayerInfo& info) {
    std::vector<std::string> worn;
    for (const BotRole& role : info.mRoles) {
        for (const BotItem& item : role.mEquipment) {
            std::string text = std::to_string(role.mJob) + "|" + std::to_string(item.mPosition) +
                               "|" + std::to_string(item.mID);
            for (const BotItem::Attribute& attribute : item.mAttributes)
                text += "|" + std::to_string(attribute.mType) + ":" +
                        std::to_string(attribute.mPercent);
            worn.push_back(text);
        }
    }
    return worn;
}

// Bots create characters, the world stops in order and a new one on the same database loads
// them back; the scripts keep the "keep" pairs.
class RestartRoadTest : public RoadWorld {
protected:
    void SetUp() override {
        RoadWorld::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        appendScript("engine.py", kKeepHandler);
    }

    std::unique_ptr<BotPool> startPool(Engine::Int32 bots) {
        return RoadWorld::startPool(bots, "restart");
    }

    // The stored rows of one player that a restart must not change: the player row (but the
    // times of his last session), his buy counts, his roles and his items, script states as
    // digests.
    std::vector<std::string> storedCharacter(const std::string& uuid) {
        const std::string who = "'" + uuid + "'";
        std::vector<std::string> all = rows(
            "SELECT CONCAT_WS('|', uuid, serverID, oldServerID, account, name, guildName, "
            "channel, icon, vitality, vigor, experience, level, vipLevel, bagSize, money, "
            "goldMoney, goldMoneyPurchased, energy, spar, createTime, sceneID, battleID, "
            "arenaPoint, bossPoint, forbiddenLogin, forbiddenChat, randomCount, randomCD, "
            "SHA1(pythonData)) FROM Player WHERE uuid = " +
            who);
        for (const std::string& sql :
             {"SELECT CONCAT_WS('|', buyType, value) FROM BuyNum WHERE uuid = " + who +
                  " ORDER BY buyType",
              "SELECT CONCAT_WS('|', uuid, roleID, roleJob, level, lifeLv, attackLv, defenceLv, "
              "criticalLv, dodgeLv, lifeExp, attackExp, defenceExp, criticalExp, dodgeExp, "
              "skills, talents, casketInfo, SHA1(pythonData)) FROM Role WHERE playerUUID = " +
                  who + " ORDER BY uuid",
              "SELECT CONCAT_WS('|', UUID, roleUUID, itemType, itemID, itemNum, itemStatus, "
              "itemPosition, itemAvailableTime, itemQuality, itemSpar, itemSuitID, "
              "itemSpecialID, itemAttrStr, SHA1(pythonData)) FROM Item WHERE playerUUID = " +
                  who + " ORDER BY UUID"}) {
            for (const std::string& row : rows(sql)) all.push_back(row);
        }
        return all;
    }
};

// Two bots create characters and the first one keeps values in his script state; the world
// stops in order and a new one starts on the same database. The first account logs in and
// is bound to his character at once, with the same UUID, roles and script state; a script
// load then brings the second character, saved before the restart and not in memory since,
// back from the database. A second orderly stop writes the first character's player, buy
// count, role and item rows again from what the load rebuilt, worn items and bag included.
TEST_F(RestartRoadTest, CharactersComeBackAfterAnOrderlyRestart) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> makers = startPool(2);
    makers->login();
    makers->create();
    ASSERT_TRUE(waitFor([&] { return makers->stats().mCreated == 2; })) << mWorld->output();
    const BotPlayerInfo made = lastPlayerInfo(*makers, 0);
    EXPECT_EQ("restart0", made.mName);
    EXPECT_EQ("hm_restart0", made.mAccount);
    EXPECT_FALSE(made.mUUID.empty());
    EXPECT_EQ(kFirstRoles, made.mRoleNum);
    const BotItems madeBag = makers->waitForItems(
        0, [](const BotItems& seen) { return seen.mBagListings > 0; }, kMessageWaitMs);
    ASSERT_GT(madeBag.mBagSize, 0);
    const BotPlayerInfo other = lastPlayerInfo(*makers, 1);
    EXPECT_EQ("restart1", other.mName);

    const std::string kept =
        TextMessage("keep").text("colour").text("blue").text("pet").text("owl").bytes();
    makers->sendScriptMessage(
        0, TextMessage("keep").text("pet").text("owl").text("colour").text("blue").bytes());
    ASSERT_EQ(kept, makers->waitForScriptMessage(0, 0, kMessageWaitMs)) << mWorld->output();

    // Stopped with both bots still on line.
    stopWorld();
    makers->stop();
    const std::string who = "'" + made.mUUID + "'";
    EXPECT_EQ(std::vector<std::string>{made.mUUID + "|hm_restart0|restart0"},
              rows("SELECT CONCAT_WS('|', uuid, account, name) FROM Player WHERE name = "
                   "'restart0'"));
    EXPECT_EQ(std::vector<std::string>{std::to_string(kFirstRoles)},
              rows("SELECT COUNT(*) FROM Role WHERE playerUUID = " + who));
    EXPECT_EQ(std::vector<std::string>{"1"},
              rows("SELECT LOCATE('owl', pythonData) > 0 FROM Player WHERE uuid = " + who));
    // Each new role wears its starting weapon.
    EXPECT_EQ(std::vector<std::string>{std::to_string(kFirstRoles)},
              rows("SELECT COUNT(*) FROM Item WHERE itemStatus = 1 AND roleUUID <> '' AND "
                   "playerUUID = " +
                   who));
    const std::vector<std::string> before = storedCharacter(made.mUUID);

    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> again = startPool(1);
    again->login();
    ASSERT_TRUE(waitFor([&] { return again->stats().mLoggedIn == 1; })) << mWorld->output();
    EXPECT_EQ(0, again->stats().mMustCreate);
    EXPECT_EQ(0, again->stats().mCreatesSent);
    const BotPlayerInfo back = lastPlayerInfo(*again, 0);
    EXPECT_EQ(made.mUUID, back.mUUID);
    EXPECT_EQ(made.mAccount, back.mAccount);
    EXPECT_EQ(made.mName, back.mName);
    EXPECT_EQ(made.mLevel, back.mLevel);
    EXPECT_EQ(made.mRoleNum, back.mRoleNum);
    EXPECT_EQ(made.mFirstRoleID, back.mFirstRoleID);
    EXPECT_EQ(made.mFirstRoleJob, back.mFirstRoleJob);
    EXPECT_EQ(made.mPetNum, back.mPetNum);
    // Worn items and bag are back in memory: the roles wear what they wore, with the same
    // rolled attributes, and the bag listing at log-in is as it was.
    EXPECT_EQ(wornItems(made), wornItems(back));
    EXPECT_EQ(kFirstRoles, static_cast<Engine::Int32>(wornItems(back).size()));
    const BotItems bag = again->waitForItems(
        0, [](const BotItems& seen) { return seen.mBagListings > 0; }, kMessageWaitMs);
    EXPECT_EQ(madeBag.mBagSize, bag.mBagSize);
    EXPECT_EQ(madeBag.mBag.size(), bag.mBag.size());
    // The twin got its state back: asked with no pairs, it lists what was kept.
    again->sendScriptMessage(0, TextMessage("keep").bytes());
    EXPECT_EQ(kept, again->waitForScriptMessage(0, 0, kMessageWaitMs)) << mWorld->output();

    // The second character has not come back to memory since the restart: the script load
    // finds him through the database.
    EXPECT_EQ(std::string::npos, mWorld->output().find("restart1"));
    again->sendScriptMessage(0, TextMessage("load").text("restart1").bytes());
    EXPECT_EQ(TextMessage("load").text("restart1").bytes(),
              again->waitForScriptMessage(0, 1, kMessageWaitMs))
        << mWorld->output();

    // What the load rebuilt is what the next orderly stop writes: the rows come back as
    // they were.
    for (const char* table : {"Player WHERE uuid", "BuyNum WHERE uuid", "Role WHERE playerUUID",
                              "Item WHERE playerUUID"}) {
        ASSERT_TRUE(mDatabase.execute(std::string("DELETE FROM ") + table + " = " + who));
    }
    stopWorld();
    again->stop();
    EXPECT_EQ(before, storedCharacter(made.mUUID)) << allOutput();
}

}  // namespace
