/*
 * Checks how an item pool makes, finds, counts and frees items built from a template catalogue.
 * The fixture writes small tab-separated tables to a scratch directory, loads them and puts a
 * queue of planned answers in place of the random source, so a test must fill the queue before it
 * creates an item that rolls. createItem hands back a pool index, or -1, and getItem turns that
 * index into the item. The percent table and the random source are static and outlive a fixture,
 * so they have to be reset between tests.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/WorldRandom.h"
#include "support/ScratchDir.h"

namespace {

const Engine::Int32 kSword = 11000001;
const Engine::Int32 kOre = 55000001;

// A pool of four items over a catalogue of a sword (special type 3, two weighted attributes,
// a use delay, a level limit) and an ore (stack 99), with every random draw planned by the
// test. No interpreter runs here: items have no twin.
class ItemPool : public testing::Test {
protected:
    static constexpr Engine::Int32 kPoolSize = 4;

    // The loader gets a table for each item kind, and the random source is replaced last. In the
    // special table both rows belong to type 3, so a sword's draw is 0..1: answer 0 gives 3001 and
    // answer 1 gives 3002.
    void SetUp() override {
        ASSERT_TRUE(mItems.initItems(kPoolSize));
        ASSERT_TRUE(mPlayers.initPlayers(2));
        ASSERT_TRUE(mRoles.initRoles(2));
        mDir.write("Item/itemsuit.txt", "h\n");
        mDir.write("Item/itemspecial.txt", "h\n3\t3001\t10\n3\t3002\t20\n");
        // Four groups of four numbers. The last number of a group is the weight looked up in the
        // percent table, so 7 and 8 here need matching rows in percents(). A group that starts
        // with -1 is unused, which is why the sword ends up with two attributes.
        const std::string attributes = "1\t120\t50\t7\t2\t30\t10\t8\t-1\t0\t0\t0\t-1\t0\t0\t0";
        mDir.write("Item/itemweapon.txt", "h\n" + std::to_string(kSword) +
                                              "\t1\t101\tSword\t4\t2\t12\t1\t1\t300\t600\t" +
                                              attributes + "\t6\t3\n");
        mDir.write("Item/itemmaterial.txt",
                   "h\n" + std::to_string(kOre) + "\t5\t502\tOre\t0\t1\t0\t0\t99\t2\t0\n");
        // These kinds get a header line and no rows, so the sword and the ore are all the
        // catalogue holds.
        for (const char* name : {"itemarmor.txt", "itembox.txt", "itemconsumable.txt",
                                 "itemtalent.txt", "itemstone.txt"}) {
            mDir.write(std::string("Item/") + name, "h\n");
        }
        ASSERT_TRUE(mCatalogue.loadTemplates((mDir.path() + "/Item/").c_str()));
        // Answers a draw with its expected low bound plus the planned offset: the plan {80, 13}
        // for a draw in 80..100 returns 93. Plans are used in order, so a changed order of draws
        // shows up as a wrong low bound.
        WorldRandom::setSource([this](Engine::Int32 low, Engine::Int32 high) {
            EXPECT_FALSE(mDraws.empty()) << "an unplanned draw in " << low << ".." << high;
            // The failure is already recorded. Answering low lets the test go on, whereas front()
            // on an empty deque would be undefined behaviour.
            if (mDraws.empty()) return low;
            const auto planned = mDraws.front();
            mDraws.pop_front();
            EXPECT_EQ(planned.first, low);
            EXPECT_EQ(planned.first + (high - low), high);
            return planned.first + planned.second;
        });
    }

    void TearDown() override {
        // The source captures this fixture, so it must be gone before the fixture is destroyed.
        WorldRandom::setSource(nullptr);
        Item::clearAttrPercentInfo();
        EXPECT_TRUE(mDraws.empty()) << "planned draws were not made";
    }

    // Replaces the whole table: a weight, then the lowest and highest percentage it may roll. A
    // failed ASSERT in here leaves just this helper, not the calling test.
    void percents(const std::string& rows) {
        Item::clearAttrPercentInfo();
        ASSERT_TRUE(
            Item::loadAttrPercentInfo(mDir.write("percent.txt", "W\tL\tR\n" + rows).c_str()));
    }

    // Makes one ore and sets its count, which is capped at 99. A failed creation is recorded here
    // and null comes back, so callers check before they use the item.
    Item* ore(Engine::Int32 num) {
        Item* item = mItems.getItem(mItems.createItem(Item::IMT_Material, kOre, nullptr));
        EXPECT_NE(nullptr, item);
        if (item != nullptr) item->setNum(num);
        return item;
    }

    // Unlocks bag slot 0, the slot in which the stack test places its item.
    Player* player() {
        Player* owner =
            mPlayers.getPlayer(mPlayers.addBlankPlayer(1, "owner-uuid", "acc", "Owner"));
        EXPECT_NE(nullptr, owner);
        if (owner != nullptr) owner->setBagLocked(0, false);
        return owner;
    }

    ScratchDir mDir;
    // Planned draws: (low expected, offset into the range answered).
    std::deque<std::pair<Engine::Int32, Engine::Int32>> mDraws;
    // createItem is not passed a catalogue; it finds this one through the ItemTemplateSet
    // instance.
    ItemTemplateSet mCatalogue;
    ItemSet mItems;
    RoleSet mRoles;
    PlayerSet mPlayers;
};

TEST_F(ItemPool, ANewItemTakesItsKindAndRollsThroughTheWorldGenerator) {
    percents("7\t80\t100\n8\t95\t95\n");
    // Special id 1 of 0..1, then attribute 1 rolls 80 + 13, attribute 2 rolls 95 (L = R).
    mDraws = {{0, 1}, {80, 13}, {95, 0}};
    const Engine::Int32 before = static_cast<Engine::Int32>(std::time(nullptr));
    Item* sword = mItems.getItem(mItems.createItem(Item::IMT_Weapon, kSword, "sword-uuid"));
    ASSERT_NE(nullptr, sword);
    EXPECT_EQ(mCatalogue.getTemplate(Item::IMT_Weapon, kSword), sword->getTemplate());
    EXPECT_EQ(Item::IMT_Weapon, sword->getItemType());
    EXPECT_EQ(Item::IST_HandWeapon, sword->getItemSubType());
    EXPECT_EQ(kSword, sword->getID());
    EXPECT_STREQ("Sword", sword->getName());
    EXPECT_STREQ("sword-uuid", sword->getUUID());
    EXPECT_EQ(1, sword->getNum());
    EXPECT_EQ(12, sword->getLevelLimitation()) << "copied from the template";
    EXPECT_EQ(1, sword->getJobLimitation());
    EXPECT_EQ(300, sword->getSellPrice());
    EXPECT_EQ(2, sword->getQuality());
    EXPECT_EQ(4, sword->getSpar());
    EXPECT_EQ(6, sword->getSuitID());
    EXPECT_EQ(3002, sword->getSpecialID());
    // The clock may tick during creation, so the time is bounded on both sides: 600 seconds after
    // a reading taken before it and 600 after one taken later.
    EXPECT_GE(sword->getAvailableTime(), before + 600);
    EXPECT_LE(sword->getAvailableTime(), static_cast<Engine::Int32>(std::time(nullptr)) + 600);
    EXPECT_FALSE(sword->isAvailable());
    // The first three numbers of a group come from the template, and the weight is replaced by the
    // rolled percentage: 1,120,50 with weight 7 becomes 1,120,50,93.
    EXPECT_EQ("1,120,50,93;2,30,10,95;", sword->getAttrStr());
    EXPECT_STREQ("", sword->getPlayerUUID());
    EXPECT_EQ(-1, sword->getPosition());

    // Without the weights in the table every attribute is 100 and nothing is drawn but the
    // special id; a material draws no special id.
    Item::clearAttrPercentInfo();
    mDraws = {{0, 0}};
    Item* plain = mItems.getItem(mItems.createItem(Item::IMT_Weapon, kSword, nullptr));
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ("1,120,50,100;2,30,10,100;", plain->getAttrStr());
    EXPECT_EQ(3001, plain->getSpecialID());
    // Without a UUID from the caller the item gets a generated one of 32 characters.
    EXPECT_EQ(32u, std::string(plain->getUUID()).size());
    Item* stack = ore(1);
    ASSERT_NE(nullptr, stack);
    EXPECT_EQ(0, stack->getSpecialID());
    EXPECT_EQ(0, stack->getAvailableTime());
    EXPECT_TRUE(stack->isAvailable());
}

// Templates are keyed by kind and ID together. The sword's ID exists, but not as a material, so
// the first call fails just like the second, whose ID is in no table.
TEST_F(ItemPool, AnAbsentKindTakesNoSlot) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, mItems.createItem(Item::IMT_Material, kSword, nullptr));
    EXPECT_EQ(-1, mItems.createItem(Item::IMT_Weapon, 11000002, nullptr));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("ItemTemplate 5:11000001 is invalid."));
    EXPECT_EQ(0, mItems.getUsed());
    // Four ores still fit after the two refusals, which shows that a failed creation holds no
    // slot.
    for (Engine::Int32 i = 0; i < kPoolSize; ++i) EXPECT_NE(nullptr, ore(1)) << i;
    EXPECT_EQ(-1, mItems.createItem(Item::IMT_Material, kOre, nullptr)) << "the pool is full";
    EXPECT_EQ(kPoolSize, mItems.getUsed());
}

TEST_F(ItemPool, WithoutCatalogueNothingIsMade) {
    // Destroying a second set clears the shared instance even though mCatalogue is still alive, so
    // createItem has nowhere to look up a template.
    ItemTemplateSet* other = new ItemTemplateSet();
    delete other;  // the instance is gone now
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, mItems.createItem(Item::IMT_Material, kOre, nullptr));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStdout().find("ItemTemplateSet instance is invalid."));
    EXPECT_EQ(0, mItems.getUsed());
}

TEST_F(ItemPool, LookupsOfIndexesOutsideTheUsedSlots) {
    Item* item = ore(1);
    ASSERT_NE(nullptr, item);
    const Engine::Int32 index = item->getIndex();
    EXPECT_EQ(item, mItems.getItem(index));
    EXPECT_EQ(item, mItems.getItemByUUID(item->getUUID()));
    EXPECT_EQ(nullptr, mItems.getItem(-1));
    EXPECT_EQ(nullptr, mItems.getItem(kPoolSize));
    // Copied first, because getUUID points at text held by the item and the lookup after the
    // removal still needs it.
    const std::string uuid = item->getUUID();
    mItems.removeItemByUUID(uuid.c_str());
    EXPECT_EQ(nullptr, mItems.getItem(index));
    EXPECT_EQ(nullptr, mItems.getItemByUUID(uuid.c_str()));
    EXPECT_EQ(0, mItems.getUsed());
    EXPECT_EQ(kPoolSize, mItems.getTotal());
}

TEST_F(ItemPool, AUUIDIsTakenOnceAndFoundAsTheItemKeepsIt) {
    testing::internal::CaptureStdout();
    const Engine::Int32 first = mItems.createItem(Item::IMT_Material, kOre, "same-uuid");
    ASSERT_GE(first, 0);
    EXPECT_EQ(-1, mItems.createItem(Item::IMT_Material, kOre, "same-uuid"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Same uuid"));
    EXPECT_EQ(1, mItems.getUsed());
    // A key longer than an item keeps is listed by what the item keeps.
    const std::string longKey(Item::kUUIDSize + 6, 'k');
    const Engine::Int32 second = mItems.createItem(Item::IMT_Material, kOre, longKey.c_str());
    ASSERT_GE(second, 0);
    const std::string kept = mItems.getItem(second)->getUUID();
    EXPECT_EQ(static_cast<size_t>(Item::kUUIDSize - 1), kept.size());
    EXPECT_EQ(mItems.getItem(second), mItems.getItemByUUID(kept.c_str()));
    // A lookup does not shorten its key, so the long form finds nothing while the kept form does.
    EXPECT_EQ(nullptr, mItems.getItemByUUID(longKey.c_str()));
    // Freed, the UUID may be taken again.
    mItems.removeItem(first);
    EXPECT_EQ(nullptr, mItems.getItemByUUID("same-uuid"));
    const Engine::Int32 again = mItems.createItem(Item::IMT_Material, kOre, "same-uuid");
    ASSERT_GE(again, 0);
    EXPECT_EQ(mItems.getItem(again), mItems.getItemByUUID("same-uuid"));
    EXPECT_EQ(mItems.getItem(second), mItems.getItemByUUID(kept.c_str()));
}

TEST_F(ItemPool, CountsCapAtTheStackSizeAndOnlyBagItemsChange) {
    Item* stack = ore(98);
    ASSERT_NE(nullptr, stack);
    // 98 + 5 would be 103; the count stops at 99, and setNum is capped in the same way.
    stack->changeNum(5);
    EXPECT_EQ(99, stack->getNum());
    stack->setNum(1000);
    EXPECT_EQ(99, stack->getNum());
    stack->setNum(4);
    EXPECT_EQ(4, stack->getNum());

    // An item worn by a role or set in another item ignores count changes. Even setNum(0), which
    // frees a loose stack, leaves the count at 4 and the slot in use.
    for (Item::Status status : {Item::S_InRole, Item::S_InItem}) {
        stack->setStatus(status);
        stack->changeNum(-10);
        stack->setNum(0);
        stack->changeNum(3);
        EXPECT_EQ(4, stack->getNum()) << status;
        EXPECT_EQ(1, mItems.getUsed());
    }
}

TEST_F(ItemPool, AStackSpentToZeroLeavesTheBagAndThePool) {
    Player* owner = player();
    ASSERT_NE(nullptr, owner);
    Item* stack = ore(3);
    ASSERT_NE(nullptr, stack);
    const Engine::Int32 index = stack->getIndex();
    ASSERT_TRUE(owner->addItemByBagIndex(index, 0));
    ASSERT_STREQ("owner-uuid", stack->getPlayerUUID());

    stack->changeNum(-1);
    EXPECT_EQ(2, stack->getNum());
    EXPECT_EQ(index, owner->getItem(0));
    // 2 - 2 reaches zero, which clears the owner's bag slot and frees the pool slot in one step.
    stack->changeNum(-2);
    EXPECT_EQ(nullptr, mItems.getItem(index));
    EXPECT_EQ(-1, owner->getItem(0));
    EXPECT_EQ(0, mItems.getUsed());

    // setNum(0) on a loose stack: the same end.
    Item* loose = ore(5);
    ASSERT_NE(nullptr, loose);
    const Engine::Int32 looseIndex = loose->getIndex();
    loose->setNum(0);
    EXPECT_EQ(nullptr, mItems.getItem(looseIndex));
    // The pointer can still be read because the pool keeps its item objects. A freed one is back
    // at its defaults, among them a level limit of 1, not 0.
    EXPECT_EQ(0, loose->getNum());
    EXPECT_EQ(Item::IST_Unknown, loose->getItemSubType());
    EXPECT_EQ(nullptr, loose->getTemplate());
    EXPECT_EQ(1, loose->getLevelLimitation());
}

TEST_F(ItemPool, UsableFromTimes) {
    Item* stack = ore(1);
    ASSERT_NE(nullptr, stack);
    const Engine::Int32 now = static_cast<Engine::Int32>(std::time(nullptr));
    struct Case {
        Engine::Int32 mTime;
        bool mAvailable;
    };
    // Zero and negative times mean no delay. The future case lies an hour ahead, so a slow run
    // cannot turn it usable.
    for (const Case& c :
         {Case{0, true}, Case{-5, true}, Case{now - 10, true}, Case{now + 3600, false}}) {
        stack->setAvailableTime(c.mTime);
        EXPECT_EQ(c.mAvailable, stack->isAvailable()) << c.mTime;
    }
    // Without a twin nothing is usable.
    stack->setAvailableTime(0);
    // Time alone is not enough: with 0 isAvailable holds, yet canUse and doUse refuse.
    EXPECT_FALSE(stack->canUse());
    EXPECT_FALSE(stack->doUse());
}

TEST(ItemPercentTable, RepeatedWeightsAndReversedRangesStopTheLoad) {
    ScratchDir dir;
    struct Case {
        const char* mRows;
        bool mLoads;
        Engine::Int32 mKeptWeight;  // a weight of the rows before the refused one
    };
    // The second case repeats weight 1, and the third has a low bound of 91 above its high bound
    // of 90. Rows read before the refused one stay loaded, so weight 1 can still be looked up.
    const Case cases[] = {{"1\t80\t100\n2\t90\t90\n", true, 2},
                          {"1\t80\t100\n1\t90\t110\n", false, 1},
                          {"1\t80\t100\n2\t91\t90\n", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mRows);
        Item::clearAttrPercentInfo();
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.mLoads, Item::loadAttrPercentInfo(
                                dir.write("p.txt", std::string("W\tL\tR\n") + c.mRows).c_str()));
        const std::string output = testing::internal::GetCapturedStdout();
        if (!c.mLoads) {
            EXPECT_NE(std::string::npos,
                      output.find("[ LOG ][Item] Load item percent info failed because of weight"));
            // Data rows are counted from zero after the header, so the second row is row 1.
            EXPECT_NE(std::string::npos, output.find("Refused row 1"));
        }
        Engine::Int32 l = 0;
        Engine::Int32 r = 0;
        EXPECT_TRUE(Item::getAttrPer(c.mKeptWeight, l, r));
        // Weight 1 gives 80 and weight 2 gives 90, the low bounds in the rows above.
        EXPECT_EQ(80 + 10 * (c.mKeptWeight - 1), l);
    }
    Item::clearAttrPercentInfo();
    // A missing file counts as a successful load of no rows, after which a weight lookup returns
    // false.
    EXPECT_TRUE(Item::loadAttrPercentInfo((dir.path() + "/absent.txt").c_str()));
    Engine::Int32 l = 0;
    Engine::Int32 r = 0;
    EXPECT_FALSE(Item::getAttrPer(1, l, r));
}

}  // namespace
