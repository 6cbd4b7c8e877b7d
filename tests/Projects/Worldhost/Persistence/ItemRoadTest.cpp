// Items end to end: a bot wears, takes off, lists, sells and uses items and buys vitality
// through the real Worldhost and Gatehost, and after an orderly restart finds everything as
// it was saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/ProtocolData.h"
#include "support/RoadWorld.h"

namespace {

constexpr int kReplyWaitMs = 60000;
const char* const kPrefix = "itemroad";
// The starting weapons of the two first roles, by job.
constexpr Engine::Int32 kSwordID = 11011011;  // job 1
constexpr Engine::Int32 kStaffID = 11012011;  // job 2
constexpr Engine::Int32 kWeaponType = 1;
constexpr Engine::Int32 kWeaponPosition = 0;
constexpr Engine::Int32 kSwordPrice = 100;
// A stack of the sample's small potions: each use takes one.
constexpr Engine::Int32 kPotionType = 4;
constexpr Engine::Int32 kPotionID = 44010001;
constexpr Engine::Int32 kPotions = 3;
// Attribute notices and the vitality purchase (the sample's free column).
constexpr Engine::Int32 kMoneyNotice = 1;
constexpr Engine::Int32 kVitalityNotice = 5;
constexpr Engine::Int32 kBuyVitality = 0;
constexpr Engine::Int32 kVitalityGift = 120;
constexpr Engine::Int8 kOk = 1;

template <typename Record>
Record recordOf(const std::string& bytes) {
    Record record{};
    EXPECT_GE(bytes.size(), sizeof(record));
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof(record)));
    return record;
}

// A price quote's values.
struct Quote {
    Quote() = default;
    explicit Quote(const std::string& bytes) {
        const S2CGetGoldMoneyUsage record = recordOf<S2CGetGoldMoneyUsage>(bytes);
        mCost = record.mCost;
        mValue = record.mValue;
        mMaxNum = record.mMaxNum;
        mLeftNum = record.mLeftNum;
    }
    Engine::Int32 mCost = -1;
    Engine::Int32 mValue = -1;
    Engine::Int32 mMaxNum = -1;
    Engine::Int32 mLeftNum = -1;
};

// The role of a job among a player information message's roles (an empty one when none).
BotRole roleOfJob(const BotPlayerInfo& info, Engine::Int32 job) {
    for (const BotRole& role : info.mRoles) {
        if (role.mJob == job) return role;
    }
    return BotRole();
}

// The ids a role wears, by position.
std::vector<std::pair<Engine::Int32, Engine::Int32>> worn(const BotRole& role) {
    std::vector<std::pair<Engine::Int32, Engine::Int32>> ids;
    for (const BotItem& item : role.mEquipment) ids.emplace_back(item.mPosition, item.mID);
    return ids;
}

class ItemRoadTest : public RoadWorld {
protected:
    // A logged-in bot of the account, its bag listed.
    std::unique_ptr<BotPool> logIn() { return RoadWorld::logIn(kPrefix); }

    // The next answer of an id after the seen ones of that id ("" when none comes).
    static std::string answer(BotPool& pool, Engine::UInt8 id, size_t seen) {
        const BotItems items = pool.waitForItems(
            0, [&](const BotItems& now) { return now.repliesOf(id).size() > seen; }, kReplyWaitMs);
        const std::vector<std::string> all = items.repliesOf(id);
        return all.size() > seen ? all[seen] : std::string();
    }

    // The vitality quote of the bot (all -1 when none came).
    static Quote vitalityQuote(BotPool& pool) {
        const size_t seen = pool.items(0).repliesOf(S2C_GetGoldMoneyUsage).size();
        pool.askGoldMoneyUsage(0, kBuyVitality, 0, 0);
        const std::string quote = answer(pool, S2C_GetGoldMoneyUsage, seen);
        return quote.empty() ? Quote() : Quote(quote);
    }
};

// A new character's roles wear their starting weapons. A stack of three potions is granted
// while the world is down (as a tool that writes the item table would). The bot then takes
// the current role's sword off, lists the bag, sells the sword, uses the potions up in one
// automatic use and buys vitality for nothing; after an orderly restart it finds money,
// vitality, the remaining worn weapon and an empty bag, and the potions' row is gone.
TEST_F(ItemRoadTest, WornSoldUsedAndBoughtItemsComeBackAsSavedAfterAnOrderlyRestart) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> maker = logIn();
    ASSERT_EQ(1, maker->stats().mCreated) << allOutput();
    const BotPlayerInfo made = lastPlayerInfo(*maker, 0);
    ASSERT_EQ(2u, made.mRoles.size());
    EXPECT_EQ((std::vector<std::pair<Engine::Int32, Engine::Int32>>{{kWeaponPosition, kSwordID}}),
              worn(roleOfJob(made, 1)));
    EXPECT_EQ((std::vector<std::pair<Engine::Int32, Engine::Int32>>{{kWeaponPosition, kStaffID}}),
              worn(roleOfJob(made, 2)));
    const BotItems first = maker->items(0);
    EXPECT_TRUE(first.mBag.empty());
    EXPECT_GT(first.mBagSize, 0);
    EXPECT_EQ(2u, first.mWorn.size());
    stopWorld();
    maker->stop();

    const std::string who = "'" + made.mUUID + "'";
    ASSERT_TRUE(mDatabase.execute(
        "INSERT INTO Item (UUID, roleUUID, playerUUID, itemType, itemID, itemNum, "
        "itemAvailableTime, itemStatus, itemPosition, itemQuality, itemSpar, itemSuitID, "
        "itemSpecialID, itemAttrStr, pythonData) VALUES ('itemroad-potions', '', " +
        who + ", " + std::to_string(kPotionType) + ", " + std::to_string(kPotionID) + ", " +
        std::to_string(kPotions) + ", 0, 0, 0, 1, 0, 0, 0, '', '')"));

    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bot = logIn();
    const BotPlayerInfo before = lastPlayerInfo(*bot, 0);
    const BotRole current = roleOfJob(before, 1);
    ASSERT_EQ(1u, current.mEquipment.size());
    const Engine::Int32 swordIndex = current.mEquipment[0].mIndex;
    BotItems items = bot->items(0);
    ASSERT_NE(nullptr, items.inBag(0)) << allOutput();
    const Engine::Int32 potionIndex = items.inBag(0)->mIndex;
    EXPECT_EQ(kPotions, items.bagCount(kPotionType, kPotionID));

    // Taken off: the sword comes back to the bag.
    bot->unequipItem(0, current.mIndex, kWeaponPosition);
    const S2CUnequipItem off = recordOf<S2CUnequipItem>(answer(*bot, S2C_UnequipItem, 0));
    EXPECT_EQ(kOk, off.mResult);
    EXPECT_EQ(current.mIndex, static_cast<Engine::Int32>(off.mRoleIndex));
    bot->requestBag(0);
    items = bot->waitForItems(
        0, [](const BotItems& seen) { return seen.mBagListings > 1; }, kReplyWaitMs);
    EXPECT_EQ(2u, items.mBag.size());
    EXPECT_EQ(1, items.bagCount(kWeaponType, kSwordID));
    EXPECT_TRUE(items.mWorn[current.mIndex].empty());

    // Sold for its price.
    bot->sellItem(0, swordIndex);
    EXPECT_EQ(kOk, recordOf<S2CSellItem>(answer(*bot, S2C_SellItem, 0)).mResult);
    items = bot->waitForItems(
        0, [](const BotItems& seen) { return seen.mAttributes.count(kMoneyNotice) != 0; },
        kReplyWaitMs);
    EXPECT_EQ(0, items.bagCount(kWeaponType, kSwordID));
    EXPECT_EQ(before.mMoney + kSwordPrice, items.mAttributes[kMoneyNotice]);

    // One automatic use takes the whole stack.
    bot->useItem(0, potionIndex, true);
    const S2CUseItem used = recordOf<S2CUseItem>(answer(*bot, S2C_UseItem, 0));
    EXPECT_EQ(kOk, used.mResult);
    EXPECT_EQ(potionIndex, static_cast<Engine::Int32>(used.mItemIndex));
    items = bot->items(0);
    EXPECT_EQ(0, items.bagCount(kPotionType, kPotionID));
    EXPECT_TRUE(items.mBag.empty());

    // Vitality from the free column: the fresh quote comes before the purchase's answer.
    const Quote quote = vitalityQuote(*bot);
    EXPECT_EQ(0, quote.mCost);
    EXPECT_EQ(kVitalityGift, quote.mValue);
    ASSERT_GE(quote.mLeftNum, 1);
    EXPECT_EQ(quote.mMaxNum, quote.mLeftNum);
    bot->useGoldMoney(0, kBuyVitality, 0, 0);
    const S2CUseGoldMoney bought = recordOf<S2CUseGoldMoney>(answer(*bot, S2C_UseGoldMoney, 0));
    EXPECT_EQ(kOk, bought.mResult);
    items = bot->items(0);
    ASSERT_GE(items.mReplies.size(), 2u);
    EXPECT_EQ(S2C_GetGoldMoneyUsage,
              static_cast<Engine::UInt8>(items.mReplies[items.mReplies.size() - 2][0]));
    EXPECT_EQ(quote.mLeftNum - 1, Quote(items.mReplies[items.mReplies.size() - 2]).mLeftNum);
    EXPECT_EQ(before.mVitality + kVitalityGift, items.mAttributes[kVitalityNotice]);
    // The purchase queued the save of the player and of his count at once: the rows hold
    // them before any stop.
    const std::vector<std::string> saved{std::to_string(before.mVitality + kVitalityGift) + "|" +
                                         std::to_string(before.mMoney + kSwordPrice) + "|" +
                                         std::to_string(quote.mLeftNum - 1)};
    const std::string savedSql =
        "SELECT CONCAT_WS('|', p.vitality, p.money, b.value) FROM Player p JOIN BuyNum b ON "
        "b.uuid = p.uuid AND b.buyType = " +
        std::to_string(kBuyVitality) + " WHERE p.uuid = " + who;
    EXPECT_TRUE(waitFor([&] { return rows(savedSql) == saved; }, kReplyWaitMs))
        << (rows(savedSql).empty() ? std::string("no row") : rows(savedSql)[0]);

    stopWorld();
    bot->stop();
    // Only the staff is stored: the sword was sold and the potions' row deleted.
    EXPECT_EQ(
        std::vector<std::string>{std::to_string(kStaffID) + "|1"},
        rows("SELECT CONCAT_WS('|', itemID, itemStatus) FROM Item WHERE playerUUID = " + who));

    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> again = logIn();
    EXPECT_EQ(0, again->stats().mCreatesSent);
    const BotPlayerInfo back = lastPlayerInfo(*again, 0);
    EXPECT_EQ(made.mUUID, back.mUUID);
    EXPECT_EQ(before.mMoney + kSwordPrice, back.mMoney);
    EXPECT_EQ(before.mVitality + kVitalityGift, back.mVitality);
    EXPECT_EQ(before.mGoldMoney, back.mGoldMoney);
    EXPECT_TRUE(worn(roleOfJob(back, 1)).empty());
    EXPECT_EQ((std::vector<std::pair<Engine::Int32, Engine::Int32>>{{kWeaponPosition, kStaffID}}),
              worn(roleOfJob(back, 2)));
    const BotItems after = again->items(0);
    EXPECT_EQ(1, after.mBagListings);
    EXPECT_TRUE(after.mBag.empty());
    EXPECT_EQ(items.mBagSize, after.mBagSize);
    // The day's purchase stays counted.
    EXPECT_EQ(quote.mLeftNum - 1, vitalityQuote(*again).mLeftNum);
    again->stop();
}

}  // namespace
