/*
 * Checks RandomSystem's draws: which pool a request uses, what it costs and which counters move.
 * Tests load small price and prize tables, set the buyer's counts, cool-downs and balances, then
 * call draw, which leaves the result in mPrizes and mAnnounced. Time and random numbers come from
 * mNow and mDraw through callbacks, so a test steers both by assigning a field. A buyer's count
 * means free draws left for the money kind but draws until the next Ex prize for the gold kinds,
 * which explains why the same setter appears with such different values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Items/RandomSystem.h"
#include "Projects/Worldhost/WorldRandom.h"
#include "support/ShopWorld.h"

namespace {

typedef RandomSystem RS;

constexpr Engine::Int64 kNow = 1700000000;
// Ids that logsOf filters by. The logs of both ids are also expected to hold 18 in mParams[0];
// that is a parameter of the record and has nothing to do with kLogGold.
constexpr Engine::Int32 kLogMoney = 17;
constexpr Engine::Int32 kLogGold = 18;

const char* const kPriceHeader = "IOM\tITM\tIOG\tITG\tPOM\tPTM\tPOG\tPTG\tOff\tBegin\tEnd";
const char* const kPrizeHeader = "Kind\tJob\tTier\tRate\tPrize\tAnnounce";

// Prizes that tell the pools apart.
const Item::ItemBase kMoneyPrize = {Item::IMT_Material, 55010001, 5};
const Item::ItemBase kGoldNormal = {Item::IMT_Consumable, 44010001, 2};
const Item::ItemBase kGoldEx = {Item::IMT_Weapon, 11011114, 1};
const Item::ItemBase kPetNormal = {Item::IMT_Consumable, 44310001, 1};
// Differs from kPetNormal only in its number, 10 against 1, so a comparison by type and ID alone
// could not tell the pet pools apart.
const Item::ItemBase kPetEx = {Item::IMT_Consumable, 44310001, 10};

// Builds the "type,id,number" form of a prize cell, so the loaded tables and the expected prizes
// come from the same constants.
std::string text(const Item::ItemBase& prize) {
    return std::to_string(static_cast<int>(prize.mType)) + "," + std::to_string(prize.mID) + "," +
           std::to_string(prize.mNum);
}

bool same(const Item::ItemBase& a, const Item::ItemBase& b) {
    return a.mType == b.mType && a.mID == b.mID && a.mNum == b.mNum;
}

// Whatever is not one of the two Ex prizes counts as "normal", so this is only useful with the
// prizes that SetUp loads.
std::vector<std::string> names(const std::vector<Item::ItemBase>& prizes) {
    std::vector<std::string> out;
    for (const Item::ItemBase& prize : prizes) {
        out.push_back(same(prize, kGoldEx) || same(prize, kPetEx) ? "Ex" : "normal");
    }
    return out;
}

// The lottery of the test with its own clock, the buyer as a new player (counts 5, 3, 5, 5)
// with money and gold money, and a draw source that answers mDraw unless it is -1.
class LotteryTest : public ShopWorld {
protected:
    // The base SetUp runs first because the lines below already use mBuyer and the catalogue. The
    // tests rely on these starting values: 100000 money, 10000 gold money and prices of 1000 and
    // 9000 for one and ten money draws, 100 and 900 for gold ones.
    void SetUp() override {
        ShopWorld::SetUp();
        mLottery = std::make_unique<RandomSystem>();
        mLottery->setClock([this] { return mNow; });
        // At -1 the lowest allowed number is returned, which picks the first row of a pool. Other
        // values are clamped into the asked range, so a test cannot hand the lottery a number
        // outside its limits.
        WorldRandom::setSource([this](Engine::Int32 low, Engine::Int32 high) {
            if (mDraw < 0) return low;
            return mDraw < low ? low : (mDraw > high ? high : mDraw);
        });
        mBuyer->initRandom();
        mBuyer->setMoney(100000);
        mBuyer->setGoldMoney(10000);
        addKind(Item::IMT_Consumable, RS::kItemOneTicket);
        addKind(Item::IMT_Consumable, RS::kItemTenTicket);
        // Off is 0 here but the window cells are empty, so draws cost the full price. The same 0
        // inside a running window makes them free.
        loadPrices("1000\t9000\t100\t900\t1000\t9000\t200\t1800\t0\t\t");
        // Kind 1 has one pool, kinds 2 and 4 have a normal tier 0 and an Ex tier 1, and kind 3
        // gets no rows. With job 0 the rows serve every job, and only Ex rows carry the announce
        // flag.
        loadPrizes(
            {"1\t0\t0\t100\t" + text(kMoneyPrize) + "\t0",
             "2\t0\t0\t100\t" + text(kGoldNormal) + "\t0", "2\t0\t1\t100\t" + text(kGoldEx) + "\t1",
             "4\t0\t0\t100\t" + text(kPetNormal) + "\t0", "4\t0\t1\t100\t" + text(kPetEx) + "\t1"});
    }
    // The draw source is shared by the process and its lambda holds this fixture's pointer, so it
    // must be cleared before the fixture dies. The lottery goes before the base class takes down
    // the world it was used with.
    void TearDown() override {
        WorldRandom::setSource({});
        mLottery.reset();
        ShopWorld::TearDown();
    }

    // Registers a template so that giveTickets can create items of this ID; the catalogue takes
    // ownership of it.
    void addKind(Item::ItemType type, Engine::Int32 id) {
        auto kind = std::make_unique<ItemTemplate>();
        kind->setItemSubType(Item::IST_Task);
        kind->setMaxNum(99);
        mCatalogue.addTemplate(type, id, std::move(kind));
    }
    // Makes one new item with the given number. A failed ASSERT here leaves only this helper and
    // not the calling test, which would go on without its tickets.
    void giveTickets(Engine::Int32 id, Engine::Int32 num) {
        Item* item = mItems.getItem(mItems.createItem(Item::IMT_Consumable, id, nullptr));
        ASSERT_NE(nullptr, item);
        item->setNum(num);
        ASSERT_TRUE(mBuyer->addItem(item->getIndex(), nullptr, false));
    }
    bool loadPrices(const std::string& row) {
        return mLottery->loadCost(writeTable("lotteryprice.txt", kPriceHeader, {row}).c_str());
    }
    bool loadPrizes(const std::vector<std::string>& rows) {
        return mLottery->loadConfigs(writeTable("lottery.txt", kPrizeHeader, rows).c_str());
    }
    // Clears both result lists first, so after the call they hold this request's prizes alone and
    // stay empty when it is refused. The narrowing to Int8 matches the arguments that random is
    // called with.
    Engine::Int32 draw(Engine::Int32 kind, Engine::Int32 action, Engine::Int32 job = 1) {
        mPrizes.clear();
        mAnnounced.clear();
        return mLottery->random(mBuyer, job, static_cast<Engine::Int8>(kind),
                                static_cast<Engine::Int8>(action), mPrizes, mAnnounced);
    }

    // Read by the clock lambda on each call, so assigning it moves time for the lottery at once.
    Engine::Int64 mNow = kNow;
    Engine::Int32 mDraw = -1;
    std::unique_ptr<RandomSystem> mLottery;
    std::vector<Item::ItemBase> mPrizes;
    std::vector<Item::ItemBase> mAnnounced;
};

// A row is stored under the sum of the rates up to and including its own: 30, then 30 + 70 = 100.
// A draw belongs to the first key above it, so 29 still gets the first row and 30 already gets the
// second.
TEST_F(LotteryTest, RunningKeysPickTheRowWhoseRangeHoldsTheDraw) {
    ASSERT_TRUE(loadPrizes({"1\t3\t0\t30\t5,55010001,1\t0", "1\t3\t0\t70\t5,55020001,1\t0"}));
    const RS::Pool* pool = mLottery->getPool(RS::LK_ItemByMoney, 0);
    ASSERT_EQ(2u, pool->at(3).size());
    EXPECT_EQ(1u, pool->at(3).count(30));
    EXPECT_EQ(1u, pool->at(3).count(100));
    EXPECT_EQ(100, mLottery->getTotals(RS::LK_ItemByMoney, 0)->at(3));
    const struct {
        Engine::Int32 mDraw;
        Engine::Int32 mID;
    } cases[] = {{0, 55010001}, {29, 55010001}, {30, 55020001}, {99, 55020001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mDraw);
        mDraw = c.mDraw;
        // Ends the cool-down left by the previous case, so the four cases use four of the five
        // free draws and cost nothing.
        mBuyer->setRandomCD(RS::LK_ItemByMoney, 0);
        ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByMoney, RS::LA_One, 3));
        ASSERT_EQ(1u, mPrizes.size());
        EXPECT_EQ(c.mID, mPrizes[0].mID);
    }
}

TEST_F(LotteryTest, TheLoaderRoutesRowsByKindAndTierAndKeepsTheLastGoodPrize) {
    ASSERT_TRUE(loadPrizes({
        "1\t0\t7\t10\t4,44320001,1;4,44320002,2\t0",  // any tier of kind 1; the last entry
        "2\t0\t1\t20\t4,44320001,1;bad;1,2;\t1",      // Ex; bad entries skipped
        "2\t0\t5\t30\t4,44320001,1\t0",               // no pool of that tier: dropped
        "9\t0\t0\t40\t4,44320001,1\t0",               // no such kind: dropped
        "3\t2\t0\t50\t4,44320003,3;\t0",              // pet for money; a trailing semicolon
        "4\t0\t0\t60\tnothing;here\t0",               // no well-formed prize: skipped
        "4\t0\t0\t70\t4,44320004,4\t0",
    }));
    const RS::Pool* money = mLottery->getPool(RS::LK_ItemByMoney, 0);
    ASSERT_EQ(1u, money->at(0).count(10));
    EXPECT_TRUE(same(money->at(0).at(10).mItemBase, {Item::IMT_Consumable, 44320002, 2}));
    EXPECT_EQ(1u, mLottery->getPool(RS::LK_ItemByGold, 1)->at(0).count(20));
    EXPECT_EQ(1, mLottery->getPool(RS::LK_ItemByGold, 1)->at(0).at(20).mNeedHorse);
    // Shows two things: the row of tier 5 did not fall back to tier 0, and the gold row loaded by
    // SetUp was replaced and not merged.
    EXPECT_TRUE(mLottery->getPool(RS::LK_ItemByGold, 0)->empty());
    EXPECT_EQ(nullptr, mLottery->getPool(RS::LK_ItemByGold, 5));
    EXPECT_EQ(50, mLottery->getTotals(RS::LK_PetByMoney, 0)->at(2));
    // The skipped row's rate does not count.
    EXPECT_EQ(70, mLottery->getTotals(RS::LK_PetByGold, 0)->at(0));
    // The key is 70 and not 60 + 70 = 130, since the skipped row adds nothing to the running sum.
    ASSERT_EQ(1u, mLottery->getPool(RS::LK_PetByGold, 0)->at(0).count(70));
}

// The faulty row comes second, after a valid one with rate 10. The total staying at SetUp's 100
// proves that nothing of a refused file is taken over, not even the rows before the fault.
TEST_F(LotteryTest, ARateOfZeroOrBelowOrANegativePriceRefusesTheFileAndKeepsTheOldTables) {
    for (const char* rate : {"0", "-5"}) {
        SCOPED_TRACE(rate);
        EXPECT_FALSE(loadPrizes({"1\t0\t0\t10\t5,55010001,1\t0",
                                 std::string("2\t0\t0\t") + rate + "\t5,55010001,1\t0"}));
        EXPECT_EQ(100, mLottery->getTotals(RS::LK_ItemByMoney, 0)->at(0));
    }
    EXPECT_FALSE(mLottery->loadConfigs((mDir.path() + "/missing.txt").c_str()));
    for (const char* row : {"-1\t9000\t100\t900\t1000\t9000\t200\t1800\t0\t\t",
                            "1000\t9000\t100\t900\t1000\t9000\t200\t1800\t-80\t\t"}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(loadPrices(row));
        EXPECT_EQ(1000, mLottery->getRandItemOCM());
        EXPECT_EQ(0, mLottery->getRandOff());
    }
}

TEST_F(LotteryTest, TheDiscountWindowIncludesBothEndsAndAnOffOfZeroIsFree) {
    // The window is written in local time; kNow lies well inside it.
    ASSERT_TRUE(
        loadPrices("1000\t9000\t100\t900\t1000\t9000\t200\t1800\t80\t2000;1;1;0;0;0\t"
                   "2037;1;1;0;0;0"));
    // Taken from the loaded table because the local time zone decides the number. The loop reloads
    // the same window text, so this end stays valid for its cases.
    const Engine::Int32 end = mLottery->getRandOffEnd();
    ASSERT_GT(end, 0);
    ASSERT_GT(mLottery->getRandOffBegin(), 0);
    // Off is the percentage that is paid: 100 * 80 / 100 = 80 up to and including the end second,
    // the full 100 one second later, and 0 when Off is 0 inside the window.
    const struct {
        Engine::Int64 mAt;
        Engine::Int32 mOff;
        Engine::Int32 mPaid;
    } cases[] = {{kNow, 80, 80}, {end, 80, 80}, {end + 1, 80, 100}, {kNow, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mAt) + " off " + std::to_string(c.mOff));
        ASSERT_TRUE(loadPrices("1000\t9000\t100\t900\t1000\t9000\t200\t1800\t" +
                               std::to_string(c.mOff) + "\t2000;1;1;0;0;0\t2037;1;1;0;0;0"));
        mNow = c.mAt;
        // A cool-down ending one second after the draw rules out a free draw, which would hide the
        // price being checked.
        mBuyer->setRandomCD(RS::LK_ItemByGold, static_cast<Engine::Int32>(c.mAt + 1));
        mBuyer->setGoldMoney(1000);
        ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByGold, RS::LA_One));
        EXPECT_EQ(1000 - c.mPaid, mBuyer->getGoldMoney());
        // The quoted prices stay undiscounted.
        EXPECT_EQ(100, mLottery->getRandItemOCG());
    }
}

// The price would be 2000000000 * 150 / 100 = 3000000000, above the Int32 limit of 2147483647.
// Wrapped to 32 bits it would be negative, and any balance would cover it. The free count is set
// to 0 so that the request reaches the price check.
TEST_F(LotteryTest, ADiscountBeyondTheInt32RangeIsRefusedNotWrapped) {
    ASSERT_TRUE(
        loadPrices("2000000000\t9000\t100\t900\t1000\t9000\t200\t1800\t150\t"
                   "2000;1;1;0;0;0\t2037;1;1;0;0;0"));
    mBuyer->setRandomCount(RS::LK_ItemByMoney, 0);
    mBuyer->setMoney(2000000000);
    EXPECT_EQ(Err_NotEnoughMoney, draw(RS::LK_ItemByMoney, RS::LA_One));
    EXPECT_EQ(2000000000, mBuyer->getMoney());
}

TEST_F(LotteryTest, AFreeMoneyDrawCoolsDownForTenMinutesAndTheNextIsPaidAndLogged) {
    ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByMoney, RS::LA_One));
    EXPECT_EQ(4, mBuyer->getRandomCount(RS::LK_ItemByMoney));
    EXPECT_EQ(kNow + 600, mBuyer->getRandomCD(RS::LK_ItemByMoney));
    EXPECT_EQ(100000, mBuyer->getMoney());
    EXPECT_TRUE(logsOf(kLogMoney).empty());
    ASSERT_EQ(1u, mPrizes.size());
    EXPECT_TRUE(same(kMoneyPrize, mPrizes[0]));

    // One second before the cool-down ends the draw costs 1000 although four free draws remain,
    // and it does not use one up. The log then holds the price in mParams[1] and the balance after
    // payment in mParams[3].
    mNow = kNow + 599;
    ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByMoney, RS::LA_One));
    EXPECT_EQ(4, mBuyer->getRandomCount(RS::LK_ItemByMoney));
    EXPECT_EQ(99000, mBuyer->getMoney());
    ASSERT_EQ(1u, logsOf(kLogMoney).size());
    const DbLogRecord log = logsOf(kLogMoney)[0];
    EXPECT_EQ((std::vector<Engine::Int32>{18, 1000, 0, 99000}),
              (std::vector<Engine::Int32>{log.mParams[0], log.mParams[1], log.mParams[2],
                                          log.mParams[3]}));
    EXPECT_EQ("NULL", log.mExtra);

    // A ten-draw is never free.
    mNow = kNow + 600;
    // The cool-down time is reached and free draws remain, yet the full 9000 is taken: 99000 -
    // 9000 = 90000.
    ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByMoney, RS::LA_Ten));
    EXPECT_EQ(10u, mPrizes.size());
    EXPECT_EQ(90000, mBuyer->getMoney());
    EXPECT_EQ(4, mBuyer->getRandomCount(RS::LK_ItemByMoney));
    // With no free draws left a single draw is paid.
    mBuyer->setRandomCount(RS::LK_ItemByMoney, 0);
    ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByMoney, RS::LA_One));
    EXPECT_EQ(89000, mBuyer->getMoney());
}

TEST_F(LotteryTest, AGoldSingleRightAfterAFreeOneIsPaidAndTicketsGoBeforeGoldMoney) {
    ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByGold, RS::LA_One));
    EXPECT_EQ(kNow + 86400, mBuyer->getRandomCD(RS::LK_ItemByGold));
    EXPECT_EQ(10000, mBuyer->getGoldMoney());
    // The clock stays one second short of the day-long cool-down for the rest of this test, so no
    // later single draw can be free.
    mNow = kNow + 86399;
    ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByGold, RS::LA_One));
    EXPECT_EQ(9900, mBuyer->getGoldMoney());
    ASSERT_EQ(1u, logsOf(kLogGold).size());
    EXPECT_EQ(18, logsOf(kLogGold)[0].mParams[0]);
    EXPECT_EQ(9900, logsOf(kLogGold)[0].mParams[3]);

    // A ticket is used whatever the gold money, across stacks.
    giveTickets(RS::kItemOneTicket, 1);
    giveTickets(RS::kItemOneTicket, 1);
    ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByGold, RS::LA_One));
    EXPECT_EQ(9900, mBuyer->getGoldMoney());
    EXPECT_EQ(1, mBuyer->getItemNum(Item::IMT_Consumable, RS::kItemOneTicket));
    mBuyer->setGoldMoney(0);
    ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByGold, RS::LA_One));
    EXPECT_EQ(0, mBuyer->getItemNum(Item::IMT_Consumable, RS::kItemOneTicket));
    // Both tickets are gone and the gold money is 0, so nothing is left to pay with.
    EXPECT_EQ(Err_NotEnoughGoldMoney, draw(RS::LK_ItemByGold, RS::LA_One));
    // The ten-draw has its own ticket.
    giveTickets(RS::kItemTenTicket, 2);
    ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByGold, RS::LA_Ten));
    EXPECT_EQ(1, mBuyer->getItemNum(Item::IMT_Consumable, RS::kItemTenTicket));
    EXPECT_EQ(10u, mPrizes.size());
    // Still the one record of the draw paid with gold money: draws paid by ticket write no gold
    // log.
    EXPECT_EQ(1u, logsOf(kLogGold).size());
}

// A draw that finds the counter at 1 takes the Ex pool and sets it to 10; other draws lower it by
// one. From 3 that gives normal, normal, Ex. A ten-draw then walks from 10 down to 1, so its last
// prize is the Ex one. The free first draw counts like a paid one.
TEST_F(LotteryTest, ThePityCounterGivesTheThirdAndThenEveryTenthDrawFromTheExPool) {
    std::vector<std::string> seen;
    for (int request = 0; request < 3; ++request) {
        ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByGold, RS::LA_One));
        const std::vector<std::string> got = names(mPrizes);
        seen.insert(seen.end(), got.begin(), got.end());
    }
    EXPECT_EQ((std::vector<std::string>{"normal", "normal", "Ex"}), seen);
    EXPECT_EQ(10, mBuyer->getRandomCount(RS::LK_ItemByGold));
    ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByGold, RS::LA_Ten));
    std::vector<std::string> ten(9, "normal");
    ten.push_back("Ex");
    EXPECT_EQ(ten, names(mPrizes));
    EXPECT_EQ(10, mBuyer->getRandomCount(RS::LK_ItemByGold));
    // Only the Ex prizes are announced.
    ASSERT_EQ(1u, mAnnounced.size());
    EXPECT_TRUE(same(kGoldEx, mAnnounced[0]));

    // The pet kind counts on its own from 5; a counter at 0 or below still reaches the Ex pool.
    for (Engine::Int32 stored : {0, -3}) {
        SCOPED_TRACE(stored);
        mBuyer->setRandomCount(RS::LK_PetByGold, stored);
        mBuyer->setRandomCD(RS::LK_PetByGold, static_cast<Engine::Int32>(kNow + 1));
        ASSERT_EQ(Err_Ok, draw(RS::LK_PetByGold, RS::LA_One));
        EXPECT_EQ(std::vector<std::string>{"Ex"}, names(mPrizes));
        EXPECT_EQ(10, mBuyer->getRandomCount(RS::LK_PetByGold));
        EXPECT_EQ(10, mBuyer->getRandomCount(RS::LK_ItemByGold));
    }
}

TEST_F(LotteryTest, RefusalsAnswerTheirCodeAndChangeNothing) {
    // Each way to a free single draw of kinds 1 and 2 is closed, and both balances are one short
    // of the single price: 999 of 1000 and 99 of 100.
    mBuyer->setRandomCount(RS::LK_ItemByMoney, 0);
    mBuyer->setRandomCD(RS::LK_ItemByGold, static_cast<Engine::Int32>(kNow + 1));
    mBuyer->setMoney(999);
    mBuyer->setGoldMoney(99);
    const struct {
        Engine::Int32 mKind;
        Engine::Int32 mAction;
        Engine::Int32 mResult;
    } cases[] = {{3, 1, Err_NotEnoughMoney},
                 {3, 2, Err_NotEnoughMoney},
                 {3, 7, Err_NotEnoughMoney},
                 {1, 1, Err_NotEnoughMoney},
                 {1, 2, Err_NotEnoughMoney},
                 {2, 1, Err_NotEnoughGoldMoney},
                 {2, 2, Err_NotEnoughGoldMoney},
                 {4, 2, Err_NotEnoughGoldMoney},
                 {9, 1, Err_Failed},
                 {0, 1, Err_Failed},
                 {1, 0, Err_Failed},
                 {2, 3, Err_Failed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mKind) + "/" + std::to_string(c.mAction));
        EXPECT_EQ(c.mResult, draw(c.mKind, c.mAction));
        EXPECT_TRUE(mPrizes.empty());
        EXPECT_EQ(999, mBuyer->getMoney());
        EXPECT_EQ(99, mBuyer->getGoldMoney());
        EXPECT_EQ(3, mBuyer->getRandomCount(RS::LK_ItemByGold));
        EXPECT_EQ(kNow + 1, mBuyer->getRandomCD(RS::LK_ItemByGold));
    }
    EXPECT_TRUE(mLogs.empty());
    mPrizes.clear();
    EXPECT_EQ(Err_Failed, mLottery->random(nullptr, 1, 1, 1, mPrizes, mAnnounced));
}

TEST_F(LotteryTest, APoolTheRequestWouldDrawFromEmptyIsRefusedBeforeAnyCharge) {
    // Normal rows for job 2 only; no Ex rows at all.
    ASSERT_TRUE(loadPrizes({"2\t2\t0\t100\t" + text(kGoldNormal) + "\t0"}));
    mBuyer->setRandomCD(RS::LK_ItemByGold, static_cast<Engine::Int32>(kNow + 1));
    const struct {
        Engine::Int32 mJob;
        Engine::Int32 mCount;
        Engine::Int32 mAction;
        Engine::Int32 mResult;
    } cases[] = {
        {1, 3, RS::LA_One, Err_Failed},  // job 1 has no rows
        {2, 1, RS::LA_One, Err_Failed},  // this draw would be Ex
        {2, 5, RS::LA_Ten, Err_Failed},  // the fifth of ten would be Ex
        {2, 3, RS::LA_One, Err_Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mJob) + "/" + std::to_string(c.mCount));
        mBuyer->setRandomCount(RS::LK_ItemByGold, c.mCount);
        EXPECT_EQ(c.mResult, draw(RS::LK_ItemByGold, c.mAction, c.mJob));
        EXPECT_EQ(c.mResult == Err_Ok ? 9900 : 10000, mBuyer->getGoldMoney());
        EXPECT_EQ(c.mResult == Err_Ok ? c.mCount - 1 : c.mCount,
                  mBuyer->getRandomCount(RS::LK_ItemByGold));
    }
    mBuyer->setRandomCount(RS::LK_ItemByMoney, 5);
    // The table loaded above has no rows of kind 1, so even a free draw is refused and the free
    // count stays at 5.
    EXPECT_EQ(Err_Failed, draw(RS::LK_ItemByMoney, RS::LA_One, 2));
    EXPECT_EQ(5, mBuyer->getRandomCount(RS::LK_ItemByMoney));
}

// Job 0 rows join the pool of a job that has its own rows: 25 + 35 = 60 of a total of 100 for
// prize 1, against 40 for prize 2.
TEST_F(LotteryTest, AllJobRowsOfSixtyAgainstJobRowsOfFortyShareTheDrawsSixtyToForty) {
    ASSERT_TRUE(
        loadPrizes({"1\t0\t0\t25\t5,1,1\t0", "1\t0\t0\t35\t5,1,1\t0", "1\t1\t0\t40\t5,2,1\t0"}));
    WorldRandom::seed(20261214);
    mBuyer->setRandomCount(RS::LK_ItemByMoney, 0);
    mBuyer->setMoney(100000000);
    const int kRequests = 300;  // ten draws each
    int common = 0;
    int total = 0;
    for (int request = 0; request < kRequests; ++request) {
        ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByMoney, RS::LA_Ten, 1));
        for (const Item::ItemBase& prize : mPrizes) {
            ++total;
            if (prize.mID == 1) ++common;
        }
    }
    ASSERT_EQ(kRequests * 10, total);
    // With 3000 draws the standard deviation of the share is about 0.009, so 0.05 leaves ample
    // room for chance but would still catch an even split.
    EXPECT_NEAR(0.6, static_cast<double>(common) / total, 0.05);
    // A job without rows of its own draws only the all-jobs rows.
    for (int request = 0; request < 20; ++request) {
        ASSERT_EQ(Err_Ok, draw(RS::LK_ItemByMoney, RS::LA_Ten, 2));
        for (const Item::ItemBase& prize : mPrizes) EXPECT_EQ(1, prize.mID);
    }
}

}  // namespace
