/*
 * Buys things for gold through the message handler, where id 115 asks for a quote and 116 buys,
 * and through direct calls to GoldMoneyUsage, then compares replies, gold, counters and log
 * records. The fixture loads an allowance table and a price table and refills the buyer's counters
 * from the first. A price is looked up by step, the allowance minus the buys left. A purchase that
 * succeeds answers with a refreshed quote and then a result; a refused one answers with the result
 * alone. The tests at the end take the price table without allowances and the bare price lookup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Projects/Worldhost/Character/ModifiedAttributeType.h"
#include "Projects/Worldhost/Items/GoldMoneyUsage.h"
#include "Projects/Worldhost/Links/Skirmbroker.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/Bytes.h"
#include "support/ShopWorld.h"

namespace {

typedef GoldMoneyUsage GMU;

// The type of the log record a purchase writes for the gold; logsOf picks the records by it.
constexpr Engine::Int32 kLogGold = 18;
// The first byte of an attribute notice, by which reply() skips such messages.
constexpr Engine::Int32 kNoticeId = 41;

// One byte of id and three 32-bit fields make 13 bytes; the handler refuses a request that is one
// byte shorter or longer.
std::string request(Engine::Int32 id, Engine::Int32 target, Engine::Int32 param0 = 0,
                    Engine::Int32 param1 = 0) {
    return Bytes().i8(id).i32(target).i32(param0).i32(param1).str();
}

// The target takes 32 bits here but a single byte in the result message. A kind that cannot be
// quoted has -1 in the last four fields.
std::string quote(Engine::Int32 target, Engine::Int32 param0, Engine::Int32 param1,
                  Engine::Int32 cost, Engine::Int32 value, Engine::Int32 maxNum,
                  Engine::Int32 leftNum) {
    return Bytes()
        .i8(115)
        .i32(target)
        .i32(param0)
        .i32(param1)
        .i32(cost)
        .i32(value)
        .i32(maxNum)
        .i32(leftNum)
        .str();
}

// Target and code are one byte each, and the two parameters echo those of the request.
std::string result(Engine::Int32 target, Engine::Int32 code, Engine::Int32 param0 = 0,
                   Engine::Int32 param1 = 0) {
    return Bytes().i8(116).i8(target).i8(code).i32(param0).i32(param1).str();
}

// Allowances at VIP level 0 (per purchase counter) and a price table: vitality climbs
// 10, 20, 50; money is free (zeros only); the spar column holds prices that are never sold.
class Purchases : public ShopWorld {
protected:
    void SetUp() override {
        ShopWorld::SetUp();
        // Every counter allows 3 buys except vitality with 5, so a read of the wrong column shows
        // up as a wrong count.
        std::vector<std::string> allowance(GMU::kPriceColumns, "3");
        allowance[VipManager::BNT_Vitality] = "5";
        ASSERT_TRUE(mVip.loadBuyNumConfig(
            writeTable("vip/buynum.txt", header(), {join(allowance)}).c_str()));
        ASSERT_TRUE(usage().loadCostConfig(
            writeTable("vip/buyprice.txt", header(), {row(10, 0, 5), row(20, 0, 6), row(50, 0, 7)})
                .c_str()));
        // This has to follow the allowance load, because the tests start from full counters: 5
        // vitality buys left and 3 of the others they use.
        mVip.resetBuyNum(mBuyer);
        mBuyer->setGoldMoney(1000);
    }

    // Both tables share this header of c0, c1 and so on, one name for each price column.
    static std::string header() {
        std::vector<std::string> names;
        for (int column = 0; column < GMU::kPriceColumns; ++column) {
            names.push_back("c" + std::to_string(column));
        }
        return join(names);
    }
    // The tab goes before each cell but the first, so {"a", "b"} gives "a\tb" with no empty cell
    // at the end, and no cells give an empty text.
    static std::string join(const std::vector<std::string>& cells) {
        std::string text;
        for (size_t i = 0; i < cells.size(); ++i) text += (i == 0 ? "" : "\t") + cells[i];
        return text;
    }
    // A table row: the vitality and money prices, spar and every other column at other.
    static std::string row(Engine::Int32 vitality, Engine::Int32 money, Engine::Int32 other) {
        // With the rows of SetUp the other columns climb 5, 6, 7, so the first buy of such a kind
        // costs 5 and the quote after it says 6.
        std::vector<std::string> cells(GMU::kPriceColumns, std::to_string(other));
        cells[VipManager::BNT_Vitality] = std::to_string(vitality);
        cells[VipManager::BNT_Money] = std::to_string(money);
        return join(cells);
    }

    GoldMoneyUsage& usage() { return WorldhostProbe(mApp).goldMoneyUsage(); }

    // The next reply that is not an attribute notice.
    std::string reply(int waitMs = kWaitMs) {
        // The bound keeps a long run of notices from holding the test here.
        for (int i = 0; i < 16; ++i) {
            const std::string message = receive(waitMs);
            // An empty message means that nothing came in time. It is tested first, since
            // message[0] holds no id then, and is handed back so that the caller's comparison
            // fails.
            if (message.empty() || static_cast<Engine::UInt8>(message[0]) != kNoticeId) {
                return message;
            }
        }
        return std::string();
    }

    // Nothing changed by a refused purchase.
    void expectUnchanged(Engine::Int32 counter, Engine::Int32 left) {
        // Fits only a buyer who still has the 1000 gold of SetUp and no gold record in the log, so
        // tests that change the gold compare by hand.
        EXPECT_EQ(1000, mBuyer->getGoldMoney());
        EXPECT_EQ(left, mBuyer->getBuyNum(counter));
        EXPECT_TRUE(logsOf(kLogGold).empty());
    }
};

TEST_F(Purchases, FiveBuysClimbTheLadderAndKeepItsLastPriceThenASixthIsRefused) {
    // The steps run 5 - 5 = 0 up to 5 - 1 = 4. The table has three rows, so steps 3 and 4 stay at
    // 50, and the five buys cost 10 + 20 + 50 + 50 + 50 = 180.
    const Engine::Int32 prices[] = {10, 20, 50, 50, 50};
    const Engine::Int32 nextPrices[] = {20, 50, 50, 50, 50};
    Engine::Int32 gold = 1000;
    for (int buy = 0; buy < 5; ++buy) {
        SCOPED_TRACE(buy);
        // The 77 has no effect on the purchase; it must come back in both replies.
        ASSERT_TRUE(handle(request(116, GMU::T_BuyVitality, 0, 77)));
        gold -= prices[buy];
        // The refreshed quote comes first, then the result.
        EXPECT_EQ(quote(GMU::T_BuyVitality, 0, 77, nextPrices[buy], 120, 5, 4 - buy), reply());
        EXPECT_EQ(result(GMU::T_BuyVitality, 1, 0, 77), reply());
        EXPECT_EQ(gold, mBuyer->getGoldMoney());
        // Each buy adds 120, whatever its price, which makes 600 after five.
        EXPECT_EQ(120 * (buy + 1), mBuyer->getVitality());
    }
    // The sixth request is still handled, so handle() returns true; the refusal shows in the
    // result code, with no quote ahead of it.
    ASSERT_TRUE(handle(request(116, GMU::T_BuyVitality)));
    EXPECT_EQ(result(GMU::T_BuyVitality, 10), reply());
    EXPECT_EQ(820, mBuyer->getGoldMoney());
    EXPECT_EQ(600, mBuyer->getVitality());
    EXPECT_EQ(0, mBuyer->getBuyNum(VipManager::BNT_Vitality));

    // Five records for six requests: a refused purchase is not logged.
    const std::vector<DbLogRecord> logs = logsOf(kLogGold);
    ASSERT_EQ(5u, logs.size());
    EXPECT_EQ("buyer-account", logs[0].mAccount);
    // Parameter 0 is the reason, 1 the gold spent and 3 the gold left: 1000 - 10 = 990 after the
    // first buy, 1000 - 180 = 820 after the last.
    EXPECT_EQ(1, logs[0].mParams[0]);
    EXPECT_EQ(10, logs[0].mParams[1]);
    EXPECT_EQ(990, logs[0].mParams[3]);
    EXPECT_EQ(50, logs[4].mParams[1]);
    EXPECT_EQ(820, logs[4].mParams[3]);
    EXPECT_EQ("NULL", logs[4].mExtra);

    // A quote with nothing left still names the next price.
    ASSERT_TRUE(handle(request(115, GMU::T_BuyVitality)));
    EXPECT_EQ(quote(GMU::T_BuyVitality, 0, 0, 50, 120, 5, 0), reply());
}

TEST_F(Purchases, AColumnOfZerosIsFreeAndMoneyIsLoggedAfterTheGold) {
    ASSERT_TRUE(handle(request(116, GMU::T_BuyMoney)));
    // 16640, which is both the value named in the quote and the money paid out.
    const Engine::Int32 money = (30 + 100) * 128;
    EXPECT_EQ(quote(GMU::T_BuyMoney, 0, 0, 0, money, 3, 2), reply());
    EXPECT_EQ(result(GMU::T_BuyMoney, 1), reply());
    EXPECT_EQ(1000, mBuyer->getGoldMoney());
    EXPECT_EQ(money, mBuyer->getMoney());
    // The whole log is read here instead of logsOf, because the order of the two records matters.
    // The gold record is written even at a cost of 0.
    ASSERT_EQ(2u, mLogs.size());
    EXPECT_EQ(kLogGold, mLogs[0].mType);
    EXPECT_EQ(2, mLogs[0].mParams[0]);
    EXPECT_EQ(0, mLogs[0].mParams[1]);
    EXPECT_EQ(11, mLogs[1].mType);
    EXPECT_EQ(7, mLogs[1].mParams[0]);
    // The amount and the new balance are equal because the buyer had no money before.
    EXPECT_EQ(money, mLogs[1].mParams[1]);
    EXPECT_EQ(money, mLogs[1].mParams[3]);
    EXPECT_EQ("UseGoldMoney", mLogs[1].mDescription);
}

TEST_F(Purchases, ACounterAboveTheAllowancePaysTheLastPrice) {
    // Eight left of an allowance of five gives step 5 - 8 = -3. That is outside the ladder, so the
    // last price of 50 applies, and the counter still goes down by one.
    mBuyer->setBuyNum(VipManager::BNT_Vitality, 8);
    EXPECT_EQ(Err_Ok, usage().useGoldMoney(mBuyer, GMU::T_BuyVitality, 0, 0));
    EXPECT_EQ(950, mBuyer->getGoldMoney());
    EXPECT_EQ(7, mBuyer->getBuyNum(VipManager::BNT_Vitality));
}

TEST_F(Purchases, RefusedPurchasesSpendNothing) {
    struct Case {
        const char* mName;
        Engine::Int32 mTarget;
        Engine::Int32 mParam0;
        // The counter that must keep its value; the bag slot case watches vitality here.
        Engine::Int32 mCounter;
        // The code in the result message, where -1 marks a kind that cannot be bought.
        Engine::Int32 mResult;
    };
    const Case cases[] = {
        // No script grants a multi-boss, defend-mode or eighteen entry here.
        {"multi-boss the scripts refuse", GMU::T_BuyMultiBoss, 0, VipManager::BNT_MultiBoss, 19},
        {"defend mode the scripts refuse", GMU::T_BuyProtectOrvela, 0,
         VipManager::BNT_ProtectOrvela, 19},
        {"eighteen the scripts refuse", GMU::T_BuyEighteen, 0, VipManager::BNT_Eighteen, 19},
        {"guild battle without a guild", GMU::T_BuyGuildBattle, 0, VipManager::BNT_GuildBattle, 15},
        {"dungeon reset without a dungeon", GMU::T_BuyNormDungeon, 0, VipManager::BNT_DungeonNormal,
         15},
        {"friends are not sold", GMU::T_BuyFriend, 0, VipManager::BNT_MaxFriendNum, -1},
        {"spar is not sold", GMU::T_BuySparFree, 0, VipManager::BNT_SparFree, -1},
        {"bag slots are only quoted", GMU::T_BuyBagSlot, 0, VipManager::BNT_Vitality, -1},
    };
    // The cases share one buyer. This works because a refusal changes nothing, so each case finds
    // the full 1000 gold again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const Engine::Int32 left = mBuyer->getBuyNum(c.mCounter);
        ASSERT_TRUE(handle(request(116, c.mTarget, c.mParam0, 5)));
        EXPECT_EQ(result(c.mTarget, c.mResult, c.mParam0, 5), reply());
        expectUnchanged(c.mCounter, left);
    }
    // Too little gold for the next step.
    mBuyer->setGoldMoney(9);
    // 9 is one short of the first vitality price, 10. The counter must stay at 5 as well, so the
    // gold is checked before a buy is used up.
    EXPECT_EQ(Err_NotEnoughGoldMoney, usage().useGoldMoney(mBuyer, GMU::T_BuyVitality, 0, 0));
    EXPECT_EQ(9, mBuyer->getGoldMoney());
    EXPECT_EQ(5, mBuyer->getBuyNum(VipManager::BNT_Vitality));
    // Nothing left today comes before the scripts are asked.
    mBuyer->setBuyNum(VipManager::BNT_MultiBoss, 0);
    EXPECT_EQ(Err_NotEnoughCount, usage().useGoldMoney(mBuyer, GMU::T_BuyMultiBoss, 0, 0));
    // The last two refusals came from direct calls, which return the code and send no result
    // message.
    EXPECT_EQ("", receive(kQuietMs));
}

TEST_F(Purchases, AGuildBattlePurchaseRaisesTheGuildAndTellsThePlayer) {
    GuildSet* guilds = GuildSet::getInstance();
    ASSERT_NE(nullptr, guilds);
    ASSERT_TRUE(guilds->initData(2));
    Guild* guild = guilds->getGuild(guilds->addGuild("Order"));
    ASSERT_NE(nullptr, guild);
    guild->setBattle(4);
    // The name ties the buyer to the guild added above; without a guild the purchase ends in
    // result 15, as in the refusal table.
    mBuyer->setGuildName("Order");
    // Read from the broker, so the test holds for whatever amount is configured.
    const Engine::Int32 amount = Skirmbroker::getInstance()->getGuildBattleBuy();

    ASSERT_TRUE(handle(request(116, GMU::T_BuyGuildBattle)));
    // Plain receive() is used in this test because the notices and their order count: gold, guild,
    // quote, result. A notice holds the attribute in 16 bits, then the change and the new value,
    // here -5 and 995.
    EXPECT_EQ(Bytes().i8(kNoticeId).i16(MAT_GoldMoney).i32(-5).i32(995).str(), receive());
    EXPECT_EQ(Bytes().i8(kNoticeId).i16(MAT_GuildBattle).i32(amount).i32(4 + amount).str(),
              receive());
    // The next price is the 6 of the second row, and 2 of the 3 buys are left.
    EXPECT_EQ(quote(GMU::T_BuyGuildBattle, 0, 0, 6, amount, 3, 2), receive());
    EXPECT_EQ(result(GMU::T_BuyGuildBattle, 1), receive());
    EXPECT_EQ(4 + amount, guild->getBattle());
    const std::vector<DbLogRecord> logs = logsOf(kLogGold);
    ASSERT_EQ(1u, logs.size());
    // Reason 11 is shared by several kinds; the description tells them apart.
    EXPECT_EQ(11, logs[0].mParams[0]);
    EXPECT_EQ("GuildBattle", logs[0].mDescription);
}

// A sum past the 32-bit range stops at the guild's ceiling instead of wrapping.
TEST_F(Purchases, ALargeGuildBattlePurchaseStopsAtTheCeiling) {
    Engine::ConfigFile cfg;
    ASSERT_TRUE(
        cfg.load(mDir.write("wh.config", "[BattleGame]\nGuildBattleBuy = 200000000\n").c_str()));
    // Has to come before the purchase, which takes its amount from the broker.
    Skirmbroker::getInstance()->loadConfig(cfg);
    GuildSet* guilds = GuildSet::getInstance();
    ASSERT_NE(nullptr, guilds);
    ASSERT_TRUE(guilds->initData(2));
    Guild* guild = guilds->getGuild(guilds->addGuild("Order"));
    ASSERT_NE(nullptr, guild);
    // One below the ceiling, so the guild has room for a single point of the 200000000 bought.
    guild->setBattle(Guild::kValueMax - 1);
    mBuyer->setGuildName("Order");

    ASSERT_EQ(Err_Ok, usage().useGoldMoney(mBuyer, GMU::T_BuyGuildBattle, 0, 0));
    EXPECT_EQ(Guild::kValueMax, guild->getBattle());
    EXPECT_EQ(Bytes().i8(kNoticeId).i16(MAT_GoldMoney).i32(-5).i32(995).str(), receive());
    // The notice names the full amount bought, not the one point that fitted, next to the capped
    // new value.
    EXPECT_EQ(Bytes().i8(kNoticeId).i16(MAT_GuildBattle).i32(200000000).i32(Guild::kValueMax).str(),
              receive());
}

TEST_F(Purchases, EnergyVigorAndModeKindsLogTheirOwnReasons) {
    struct Case {
        Engine::Int32 mTarget;
        // The first parameter of the gold record.
        Engine::Int32 mReason;
        const char* mText;
        Engine::Int32 mSecondLog;  // 0: none
    };
    const Case cases[] = {
        {GMU::T_BuyArenaPoint, 9, "", 0},
        {GMU::T_BuySingleBoss, 11, "SingleBoss", 0},
        {GMU::T_BuyMoneySungeon, 11, "MoneyDungeon", 0},
        {GMU::T_BuyWorshipPoint, 11, "Worship", 0},
        {GMU::T_BuyEnergy, 23, "", 30},
        {GMU::T_BuyVigor, 20, "", 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTarget);
        // Emptied for each case, so that index 0 is this purchase's gold record and index 1 its
        // second record, if it has one.
        mLogs.clear();
        const Engine::Int32 gold = mBuyer->getGoldMoney();
        ASSERT_EQ(Err_Ok, usage().useGoldMoney(mBuyer, c.mTarget, 0, 0));
        // Each kind pays the first step, 5. If two of them shared a counter, the later one would
        // pay 6.
        EXPECT_EQ(gold - 5, mBuyer->getGoldMoney());
        ASSERT_EQ(c.mSecondLog != 0 ? 2u : 1u, mLogs.size());
        EXPECT_EQ(c.mReason, mLogs[0].mParams[0]);
        EXPECT_EQ(c.mText, mLogs[0].mDescription);
        if (c.mSecondLog != 0) {
            EXPECT_EQ(c.mSecondLog, mLogs[1].mType);
        }
    }
    // 450 + 675 = 1125 from a single energy purchase.
    EXPECT_EQ(30 * 15 + 675, mBuyer->getEnergy());
    EXPECT_EQ(50, mBuyer->getVigor());
    EXPECT_EQ(1, mBuyer->getArenaPoint());
    EXPECT_EQ(1, mBuyer->getSingleBossPoint());
}

TEST_F(Purchases, TheBagSlotQuoteSumsItsSteps) {
    mPlayers.setInitBagSize(200);
    // Slots 0 to 199 are open, so the first slot to pay for is number 200.
    for (Engine::Int32 slot = 0; slot < 200; ++slot) mBuyer->setBagLocked(slot, false);
    // Slot 208 means 8 more slots in two steps of four: 4 × 5 + 4 × 10 = 60. The quote gives those
    // 8 as its maximum.
    ASSERT_TRUE(handle(request(115, GMU::T_BuyBagSlot, 208, 3)));
    EXPECT_EQ(quote(GMU::T_BuyBagSlot, 208, 3, 60, 4, 8, 1), reply());

    struct Case {
        Engine::Int32 mWanted;
        Engine::Int32 mCost;
        Engine::Int32 mCount;
    };
    // 1000 stands for the whole bag: 100 slots in 25 steps of 5 × 1 .. 5 × 25, four each.
    const Case cases[] = {{1000, 4 * 5 * (25 * 26 / 2), 100},
                          {300, 4 * 5 * (25 * 26 / 2), 100},
                          {190, 0, -10},
                          {200, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWanted);
        // The count is the wanted size less the 200 open slots, so 190 gives -10 at no cost. A
        // wish for 300 or 1000 ends at the same 100 slots for 6500 gold.
        const GMU::Info info = usage().getUseGoldMoneyInfo(mBuyer, GMU::T_BuyBagSlot, c.mWanted, 0);
        EXPECT_EQ(c.mCost, info.mCost);
        EXPECT_EQ(c.mCount, info.mMaxNum);
    }
}

TEST_F(Purchases, UnknownKindsAndDungeonResetsWithoutADungeonAreNotQuoted) {
    // Neither number is a known kind. The request is well formed, so it is answered rather than
    // dropped.
    for (Engine::Int32 target : {18, -1}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(handle(request(115, target, 1, 2)));
        EXPECT_EQ(quote(target, 1, 2, -1, -1, -1, -1), reply());
        ASSERT_TRUE(handle(request(116, target, 1, 2)));
        // No quote goes before a refusal.
        EXPECT_EQ(result(target, -1, 1, 2), reply());
    }
    // The first parameter names the dungeon; with 0 there is nothing to reset and so no price.
    ASSERT_TRUE(handle(request(115, GMU::T_BuyHardDungeon, 0, 0)));
    EXPECT_EQ(quote(GMU::T_BuyHardDungeon, 0, 0, -1, -1, -1, -1), reply());
    // Without scripts no reset is counted yet: the first step, the whole allowance.
    ASSERT_TRUE(handle(request(115, GMU::T_BuyHardDungeon, 1001, 0)));
    EXPECT_EQ(quote(GMU::T_BuyHardDungeon, 1001, 0, 5, 1, 3, 3), reply());
}

TEST_F(Purchases, MalformedRequestsAndClientsWithoutAPlayerAreDropped) {
    const std::string good = request(116, GMU::T_BuyVitality);
    // 12 bytes cut the last field short, and the next line has one byte too many; both lengths
    // must be refused.
    EXPECT_FALSE(handle(good.substr(0, 12)));
    EXPECT_FALSE(handle(good + '\0'));
    EXPECT_FALSE(handle(request(115, GMU::T_BuyVitality).substr(0, 12)));
    GameClient unbound;
    // The client has the same id as the bound one, so the refusal rests on the missing player
    // alone.
    unbound.setClientID(mGameClient.getClientID());
    EXPECT_FALSE(handle(unbound, good));
    EXPECT_FALSE(handle(unbound, request(115, GMU::T_BuyVitality)));
    // One wait covers all five calls above: a dropped request gets no reply, not even a refusal.
    EXPECT_EQ("", receive(kQuietMs));
    expectUnchanged(VipManager::BNT_Vitality, 5);
}

// The price table alone.
class PriceTable : public ShopWorld {};

TEST_F(PriceTable, ZerosCloseUpAndANegativeCellRefusesTheTable) {
    GoldMoneyUsage usage;
    std::vector<std::string> header;
    for (int column = 0; column < GMU::kPriceColumns; ++column) header.push_back("c");
    auto line = [](const std::string& first, const std::string& second) {
        // The two cells land in columns 0 and 1, which are read below as vitality and money.
        std::string text = first + "\t" + second;
        for (int column = 2; column < GMU::kPriceColumns; ++column) text += "\t0";
        return text;
    };
    std::string head;
    for (size_t i = 0; i < header.size(); ++i) head += (i == 0 ? "" : "\t") + header[i];
    // Vitality: 10, a gap, 30; money: an empty cell reads 0.
    ASSERT_TRUE(usage.loadCostConfig(
        writeTable("gap.txt", head, {line("10", ""), line("0", "15"), line("30", "25")}).c_str()));
    // The rows leave the ladders {10, 30} for vitality and {15, 25} for money, because zeros take
    // no step of their own.
    EXPECT_EQ(10, GMU::priceOf({10, 30}, 0));
    mBuyer->setGoldMoney(100);
    mVip.resetBuyNum(mBuyer);
    // With an allowance of 0 the steps become 0 - 2 = -2 here and 0 - 1 = -1 for money.
    mBuyer->setBuyNum(VipManager::BNT_Vitality, 2);
    mBuyer->setBuyNum(VipManager::BNT_Money, 1);
    // No allowance table: a step of -2 and -1 takes the last price.
    EXPECT_EQ(30, usage.getUseGoldMoneyInfo(mBuyer, GMU::T_BuyVitality, 0, 0).mCost);
    EXPECT_EQ(25, usage.getUseGoldMoneyInfo(mBuyer, GMU::T_BuyMoney, 0, 0).mCost);

    // A fresh object, so that the prices loaded above cannot answer for the refused table.
    GoldMoneyUsage refused;
    EXPECT_FALSE(refused.loadCostConfig(
        writeTable("negative.txt", head, {line("10", "5"), line("20", "-5")}).c_str()));
    // The first row was valid, yet its 10 is not kept: one bad cell in a later row, even in
    // another column, leaves the ladder empty and the cost 0.
    EXPECT_EQ(0, refused.getUseGoldMoneyInfo(mBuyer, GMU::T_BuyVitality, 0, 0).mCost);
    EXPECT_FALSE(refused.loadCostConfig((mDir.path() + "/missing.txt").c_str()));
}

TEST(PriceStep, StepsBeyondEitherEndTakeTheLastPriceAndAnEmptyLadderIsFree) {
    const std::vector<Engine::Int32> ladder = {10, 20, 50};
    struct Case {
        Engine::Int32 mStep;
        Engine::Int32 mPrice;
    };
    // Step 2 is the last row. 3 is the first step past it and -1 the first before the start, and
    // both give 50 rather than 10 for the low end.
    const Case cases[] = {{0, 10}, {1, 20}, {2, 50}, {3, 50}, {100, 50}, {-1, 50}};
    for (const Case& c : cases) EXPECT_EQ(c.mPrice, GMU::priceOf(ladder, c.mStep)) << c.mStep;
    EXPECT_EQ(0, GMU::priceOf({}, 0));
    EXPECT_EQ(0, GMU::priceOf({}, -3));
}

}  // namespace
