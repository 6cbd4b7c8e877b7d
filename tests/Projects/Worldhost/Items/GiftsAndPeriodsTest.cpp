/*
 * Tests the double-reward periods, the gift messages and gift table, and the shop tables, all on
 * the ShopWorld fixture. Periods are loaded from a table and evaluated only when update runs,
 * against a clock the test sets. Gift requests go in as raw bytes through handle, and the replies
 * are compared byte for byte. Shops are loaded from an index table that names one commodity file
 * per shop, after the NPCs they refer to are known. The loaders differ on a bad row: periods and
 * shops keep their previous state, while gifts keep the rows read before it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Items/DoubleRewardManager.h"
#include "Projects/Worldhost/Items/GiftSet.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"
#include "Projects/Worldhost/Items/Shop.h"
#include "Projects/Worldhost/Items/ShopSet.h"
#include "Projects/Worldhost/Scenes/NpcSet.h"
#include "support/Bytes.h"
#include "support/ShopWorld.h"

namespace {

typedef DoubleRewardManager DRM;

// ---- Double-reward periods ----

class Periods : public ShopWorld {
protected:
    // A period table; rows of kind, begin and end.
    bool load(const std::vector<std::string>& rows) {
        return mPeriods.loadConfig(
            writeTable("doublereward.txt", "Type\tBegin\tEnd", rows).c_str());
    }
    // Both steps are needed: setting the clock alone does not change what isDouble answers until
    // update has run.
    void refreshAt(Engine::Int64 now) {
        mPeriods.setClock([now] { return now; });
        mPeriods.update();
    }
    // Reads the same semicolon form as the table cells, year to second, so expected times and
    // loaded times are compared on equal terms.
    static Engine::Int64 at(const char* text) { return Engine::StringUtils::buildTime(text); }

    DRM mPeriods;
};

TEST_F(Periods, APeriodCountsFromItsFirstSecondToItsLastInclusive) {
    ASSERT_TRUE(load({"2\t2026;3;1;10;0;0\t2026;3;1;12;0;0"}));
    const Engine::Int64 begin = at("2026;3;1;10;0;0");
    const Engine::Int64 end = at("2026;3;1;12;0;0");
    struct Case {
        Engine::Int64 mNow;
        bool mDouble;
    };
    // The period lasts two hours, so the cases lie at -1, 0, 7200 and 7201 seconds from its begin,
    // which is also how a failure is labelled.
    const Case cases[] = {{begin - 1, false}, {begin, true}, {end, true}, {end + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mNow - begin);
        refreshAt(c.mNow);
        EXPECT_EQ(c.mDouble, mPeriods.isDouble(DRM::T_Arena));
        EXPECT_FALSE(mPeriods.isDouble(DRM::T_Dungeon));
    }
    // Between refreshes the answer stays that of the last one.
    refreshAt(begin);
    // Moves the clock 100 seconds past the end without calling update, so the answer must still be
    // the one worked out at begin.
    mPeriods.setClock([end] { return end + 100; });
    EXPECT_TRUE(mPeriods.isDouble(DRM::T_Arena));
    EXPECT_EQ(begin, mPeriods.getDoubleInfo(DRM::T_Arena).mBeginTime);
}

TEST_F(Periods, OfTwoActivePeriodsOfAKindTheLaterRowWins) {
    ASSERT_TRUE(load({"0\t2026;3;1;0;0;0\t2026;3;9;0;0;0", "0\t2026;3;2;0;0;0\t2026;3;3;0;0;0",
                      "7\t2026;3;1;0;0;0\t2026;3;9;0;0;0"}));
    // At noon on 2 March both rows of kind 0 are in force. The second has to be reported with its
    // own begin and end, not merged with the wider first one.
    refreshAt(at("2026;3;2;12;0;0"));
    const DRM::Info& info = mPeriods.getDoubleInfo(DRM::T_Dungeon);
    EXPECT_EQ(DRM::T_Dungeon, info.mType);
    EXPECT_EQ(at("2026;3;2;0;0;0"), info.mBeginTime);
    EXPECT_EQ(at("2026;3;3;0;0;0"), info.mEndTime);
    // Any kind value is kept.
    EXPECT_TRUE(mPeriods.isDouble(static_cast<DRM::Type>(7)));
    // A kind without a period in force.
    const DRM::Info& none = mPeriods.getDoubleInfo(DRM::T_Manor);
    EXPECT_EQ(DRM::T_Unknown, none.mType);
    EXPECT_EQ(0, none.mBeginTime);
    EXPECT_EQ(0, none.mEndTime);
}

TEST_F(Periods, ABadTimeRefusesTheWholeFileAndKeepsThePeriodsHeld) {
    ASSERT_TRUE(load({"1\t2026;3;1;0;0;0\t2026;3;9;0;0;0"}));
    // The first table has a good row before one with an empty end, so it shows that no part of a
    // refused file is taken over. The second has a begin of five fields where six are needed, and
    // the third uses another date form.
    const std::vector<std::vector<std::string>> refused = {
        {"1\t2026;3;1;0;0;0\t2026;3;9;0;0;0", "2\t2026;3;1;0;0;0\t"},
        {"2\t2026;3;1;0;0\t2026;3;9;0;0;0"},
        {"2\t2026-03-01 00:00:00\t2026-03-09 00:00:00"},
    };
    for (const auto& rows : refused) {
        SCOPED_TRACE(rows.back());
        EXPECT_FALSE(load(rows));
        // One period of the original kind means the refused tables neither replaced nor extended
        // the list.
        ASSERT_EQ(1u, mPeriods.getAllInfo().size());
        EXPECT_EQ(DRM::T_HeroDungeon, mPeriods.getAllInfo()[0].mType);
    }
    EXPECT_FALSE(mPeriods.loadConfig((mDir.path() + "/none.txt").c_str()));
    EXPECT_FALSE(DRM::isConfigReady((mDir.path() + "/none.txt").c_str()));
}

TEST_F(Periods, TheSampleTableLoads) {
    // Without the variable the path is taken from the working directory, so the test must then be
    // run from the source root.
    const char* source = std::getenv("GS_SOURCE_DIR");
    const std::string path = std::string(source != nullptr ? source : ".") +
                             "/sample/Worldhost/settings/doublereward.txt";
    ASSERT_TRUE(mPeriods.loadConfig(path.c_str()));
    EXPECT_FALSE(mPeriods.getAllInfo().empty());
}

// ---- Gift messages ----

class Gifts : public ShopWorld {};

TEST_F(Gifts, WithoutAWaitingGiftTheClientHearsNoneAndGetGiftAnswersNotExist) {
    // Each request is a single byte, and the reply repeats it before the result: 0 for no waiting
    // gift, 12 for trying to take one that is not there.
    ASSERT_TRUE(handle(Bytes().i8(70).str()));
    EXPECT_EQ(Bytes().i8(70).i8(0).str(), receive());
    ASSERT_TRUE(handle(Bytes().i8(71).str()));
    EXPECT_EQ(Bytes().i8(71).i8(12).str(), receive());
    EXPECT_EQ(0, mItems.getUsed());
}

TEST_F(Gifts, AFullBagAnswersNotEnoughSpace) {
    for (Engine::Int32 slot = 0; slot < 20; ++slot) {
        // The template goes in before the item is created. Each slot gets an id of its own, so the
        // 20 items cannot share a stack and leave slots free.
        mCatalogue.addTemplate(Item::IMT_Stone, 7001 + slot, std::make_unique<ItemTemplate>());
        const Engine::Int32 index = mItems.createItem(Item::IMT_Stone, 7001 + slot, nullptr);
        ASSERT_TRUE(mBuyer->addItemByBagIndex(index, slot));
    }
    ASSERT_EQ(0, mBuyer->getBagFreeSpace());
    ASSERT_TRUE(handle(Bytes().i8(71).str()));
    // No gift is waiting here either, yet the answer is 6 and not the 12 of the test above, so a
    // full bag is reported ahead of the missing gift.
    EXPECT_EQ(Bytes().i8(71).i8(6).str(), receive());
    EXPECT_TRUE(logsOf(14).empty());
}

TEST_F(Gifts, GiftInfoEchoesAnyIdWithZeroLengths) {
    for (Engine::Int32 id : {0, 42, -7}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(handle(Bytes().i8(72).i32(id).str()));
        EXPECT_EQ(Bytes().i8(72).i32(id).i32(0).i32(0).i32(0).str(), receive());
    }
}

TEST_F(Gifts, MalformedGiftRequestsAreDropped) {
    // Requests 70 and 71 carry no data, so one extra byte makes them invalid. Request 72 needs a
    // four-byte id and gets two bytes.
    EXPECT_FALSE(handle(Bytes().i8(70).i8(0).str()));
    EXPECT_FALSE(handle(Bytes().i8(71).i8(0).str()));
    EXPECT_FALSE(handle(Bytes().i8(72).i16(1).str()));
    // Has the known client id but has not been bound to a player, so even well-formed requests are
    // refused.
    GameClient unbound;
    unbound.setClientID(mGameClient.getClientID());
    EXPECT_FALSE(handle(unbound, Bytes().i8(70).str()));
    EXPECT_FALSE(handle(unbound, Bytes().i8(72).i32(1).str()));
    // One quiet wait at the end covers all five requests, since a reply to any of them would be
    // picked up here.
    EXPECT_EQ("", receive(kQuietMs));
}

TEST_F(Gifts, ABoxNeedsItsTemplate) {
    GiftSet gifts;
    // Without a template the call returns -1 and takes nothing from the pool, so the result has to
    // be checked before it is used as an index.
    EXPECT_EQ(-1, gifts.createBox(30000001, nullptr));
    EXPECT_EQ(0, mItems.getUsed());
    mCatalogue.addTemplate(Item::IMT_Box, 30000001, std::make_unique<ItemTemplate>());
    const Engine::Int32 index = gifts.createBox(30000001, nullptr);
    Item* box = mItems.getItem(index);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(Item::IMT_Box, box->getItemType());
    EXPECT_EQ(30000001, box->getID());
    EXPECT_EQ(1, box->getNum());
}

TEST_F(Gifts, GiftTablesKeepTheRowsBeforeARefusedOne) {
    GiftSet gifts;
    EXPECT_TRUE(gifts.checkGiftContentValid("{\"a\": 1} // the first gift"));
    EXPECT_FALSE(gifts.checkGiftContentValid("{\"a\": "));
    ASSERT_TRUE(
        gifts.loadGifts(writeTable("gifts.txt", "id\tcontent", {"1\t{}", "2\t[1, 2]"}).c_str()));
    EXPECT_EQ("[1, 2]", gifts.getGiftInfo(2).mGiftContent);
    // Row 3 is kept, row 4 is not valid JSON and ends the load, and row 5 is not reached. A false
    // result therefore does not mean that the set is unchanged.
    EXPECT_FALSE(gifts.loadGifts(
        writeTable("bad.txt", "id\tcontent", {"3\t{\"x\": 3}", "4\t{oops", "5\t{}"}).c_str()));
    EXPECT_TRUE(gifts.isGiftIDValid(3));
    EXPECT_FALSE(gifts.isGiftIDValid(5));
    // A repeated id fails the load as well, but the first row with that id stays registered.
    EXPECT_FALSE(
        gifts.loadGifts(writeTable("twice.txt", "id\tcontent", {"6\t{}", "6\t{}"}).c_str()));
    EXPECT_TRUE(gifts.isGiftIDValid(6));
    // An unknown id gives an entry with id -1 and empty content, not an error.
    EXPECT_EQ(-1, gifts.getGiftInfo(99).mGiftID);
    EXPECT_EQ("", gifts.getGiftInfo(99).mGiftContent);
    EXPECT_FALSE(gifts.saveGifts(mDir.path().c_str()));
}

// ---- Shops ----

class Shops : public ShopWorld {
protected:
    void SetUp() override {
        // The base must set up its world first. The type is the leading digit again, so 44320001 /
        // 10000000 = 4, the needType used in the commodity rows.
        ShopWorld::SetUp();
        for (Engine::Int32 id : {10000001, 10000002, 44320001}) {
            mCatalogue.addTemplate(static_cast<Item::ItemType>(id / 10000000), id,
                                   std::make_unique<ItemTemplate>());
        }
    }
    // The trailing slash is needed because the loader is given a folder, and the file names in
    // shops.txt are relative to it.
    std::string folder() const { return mDir.path() + "/shops/"; }
};

TEST_F(Shops, PriceTypesReadOnlyTheirExactNames) {
    struct Case {
        const char* mText;
        Shop::PriceType mType;
    };
    const Case cases[] = {{"Money", Shop::CPT_Money},     {"GoldMoney", Shop::CPT_GoldMoney},
                          {"Item", Shop::CPT_Item},       {"money", Shop::CPT_Unknown},
                          {"Unknown", Shop::CPT_Unknown}, {"", Shop::CPT_Unknown}};
    for (const Case& c : cases) EXPECT_EQ(c.mType, Shop::getTypeFromString(c.mText)) << c.mText;
}

TEST_F(Shops, ALoadMergesByIdAndARefusedFileChangesNothing) {
    const std::string header = "type\tid\tprice\tpay\tneedType\tneedID\tnum";
    writeTable("shops/a.txt", header, {"1\t10000001\t5\tItem\t4\t44320001\t2"});
    writeTable("shops/b.txt", header,
               {"1\t10000002\t7\tItem\t4\t44320001\t1", "1\t10000001\t9\tItem\t4\t44320001\t3"});
    writeTable("shops/shops.txt", "id\tnpc\tname\tfile",
               {"1\t100\tArms\ta.txt", "2\t101\tMore\tb.txt"});
    // The set is shared by the whole process, so shops registered here would be seen by later
    // tests. That is why the test ends with clearAllShops.
    ShopSet& shops = *ShopSet::getInstance();
    // Shops stand by known talk NPCs only.
    EXPECT_FALSE(shops.loadShops(folder().c_str()));
    EXPECT_TRUE(shops.getAllShops().empty());
    // Loads the NPCs that the shop rows refer to. The same folder was refused just before, so the
    // missing NPCs were the cause.
    ASSERT_TRUE(NpcSet::getInstance()->loadTalkNpcTable(
        writeTable("npcs.txt", "id\tname", {"100\tSmith", "101\tTailor", "102\tArmourer"})
            .c_str()));
    EXPECT_TRUE(ShopSet::isConfigReady(folder().c_str()));
    ASSERT_TRUE(shops.loadShops(folder().c_str()));
    Shop* arms = shops.getShop(1);
    ASSERT_NE(nullptr, arms);
    EXPECT_STREQ("Arms", arms->getName());
    EXPECT_EQ(100, arms->getTalkNpcID());
    ASSERT_EQ(1, arms->getCommodityNum());
    EXPECT_EQ(Shop::CPT_Item, arms->getCommodity(0)->mType);
    EXPECT_EQ(2, arms->getCommodity(0)->mNum);
    EXPECT_EQ(nullptr, arms->getCommodity(1));
    EXPECT_EQ(2, shops.getShop(2)->getCommodityNum());

    // Shop 1 again with b's list: the registered shop takes it; shop 2 stays.
    writeTable("shops/shops.txt", "id\tnpc\tname\tfile", {"1\t102\tArmoury\tb.txt"});
    ASSERT_TRUE(shops.loadShops(folder().c_str()));
    // The shop object is updated in place, so a pointer obtained before a reload stays valid and
    // shows the new name and list. Shop 2 is absent from the new index and still stays, because
    // loading merges and does not replace.
    EXPECT_EQ(arms, shops.getShop(1));
    EXPECT_STREQ("Armoury", arms->getName());
    EXPECT_EQ(2, arms->getCommodityNum());
    EXPECT_NE(nullptr, shops.getShop(2));

    const std::vector<std::vector<std::string>> refused = {
        {"3\t100\tNew\ta.txt", "3\t100\tAgain\ta.txt"},  // repeated id
        {"3\t100\tNew\tmissing.txt"},                    // no commodity file
        {"3\t103\tNew\ta.txt"},                          // unknown talk NPC
    };
    // Each file breaks one rule: a price type of Money, goods without a template, and a needed
    // item without a template.
    writeTable("shops/money.txt", header, {"1\t10000001\t5\tMoney\t4\t44320001\t2"});
    writeTable("shops/noitem.txt", header, {"1\t10000009\t5\tItem\t4\t44320001\t2"});
    writeTable("shops/noneed.txt", header, {"1\t10000001\t5\tItem\t4\t44320009\t2"});
    const std::vector<std::vector<std::string>> more = {
        {"3\t100\tNew\tmoney.txt"}, {"3\t100\tNew\tnoitem.txt"}, {"3\t100\tNew\tnoneed.txt"}};
    for (const auto& rows : {refused[0], refused[1], refused[2], more[0], more[1], more[2]}) {
        SCOPED_TRACE(rows.back());
        writeTable("shops/shops.txt", "id\tnpc\tname\tfile", rows);
        EXPECT_FALSE(shops.loadShops(folder().c_str()));
        // In the repeated-id case the first row is valid by itself, so a missing shop 3 shows that
        // nothing is registered until the whole index has passed.
        EXPECT_EQ(nullptr, shops.getShop(3));
        EXPECT_EQ(2u, shops.getAllShops().size());
    }
    shops.clearAllShops();
    EXPECT_TRUE(shops.getAllShops().empty());
}

}  // namespace
