/*
 * Tests ItemCombine, which turns stacks of a material into result items according to a recipe
 * table loaded from text. The fixture supplies what it works on: templates, an item pool and a
 * player with an open bag. A test loads recipes, puts stacks in the bag, combines, and then
 * compares the returned code with the units left and the pool's use count. Three ways of combining
 * are covered: from one chosen stack, toward a chosen result paid across stacks, and deep
 * combining, which first makes missing materials from lower recipes. Refusals are checked as
 * closely as successes, since they must leave bag and pool as they were.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemCombine.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "support/ScratchDir.h"

namespace {

// Item ids of the fixtures; an id's leading digit is its type.
const Engine::Int32 kOre = 50000001;    // material
const Engine::Int32 kSword = 10000001;  // weapon, made from ore
const Engine::Int32 kAxe = 10000002;    // weapon, made from ore
const Engine::Int32 kDust = 70000000;   // stone chain: dust -> chip -> shard -> gem
const Engine::Int32 kChip = 70000001;
const Engine::Int32 kShard = 70000002;
const Engine::Int32 kGem = 70000003;
const Engine::Int32 kFiller = 40000001;  // consumable that fills bag slots

const char kRecipeHeader[] = "MaterialID\tNum\tResult";

// An item world without interpreter: catalogue, item pool, players, the recipes and the
// console output of each step.
class Combining : public testing::Test {
protected:
    // Uses EXPECT because the ASSERT macros return from the function and cannot be used in a
    // constructor. mCombine is not handed the sets created here; CombiningAlone below shows that
    // it refuses to work when they do not exist.
    Combining() {
        EXPECT_TRUE(mItems.initItems(kPoolSize));
        EXPECT_TRUE(mRoles.initRoles(4));
        EXPECT_TRUE(mPlayers.initPlayers(4));
        for (Engine::Int32 id : {kOre, kSword, kAxe, kDust, kChip, kShard, kGem, kFiller})
            addTemplate(id, 99);
        mPlayer = makePlayer("Smith", 12);
    }

    static const Engine::Int32 kPoolSize = 400;

    // The type is the id's leading digit: 50000001 / 10000000 = 5. The catalogue takes ownership
    // of the template. Tests call this again for a known id to give it a smaller stack size, and
    // must do so before putStack, which copies that size into the item.
    void addTemplate(Engine::Int32 id, Engine::UInt16 stackSize) {
        auto entry = std::make_unique<ItemTemplate>();
        entry->setMaxNum(stackSize);
        mCatalogue.addTemplate(static_cast<Item::ItemType>(id / 10000000), id, std::move(entry));
    }

    // The counter gives each player a new uuid, so a test can remove "Smith" and make him again
    // under the same name and account. The first openSlots slots are unlocked and the rest of the
    // bag is left as the blank player has it.
    Player* makePlayer(const char* name, Engine::Int32 openSlots) {
        const std::string uuid = std::string("uuid-") + std::to_string(mNextPlayer++);
        const std::string account = std::string("account-") + name;
        Player* player =
            mPlayers.getPlayer(mPlayers.addBlankPlayer(1, uuid.c_str(), account.c_str(), name));
        EXPECT_NE(nullptr, player);
        if (player == nullptr) return nullptr;
        for (Engine::Int32 slot = 0; slot < openSlots; ++slot) player->setBagLocked(slot, false);
        return player;
    }

    // A stack of its own in the first free slot, with its template's stack size.
    Item* putStack(Engine::Int32 id, Engine::Int32 num) {
        const Item::ItemType type = static_cast<Item::ItemType>(id / 10000000);
        Item* item = mItems.getItem(mItems.createItem(type, id, nullptr));
        EXPECT_NE(nullptr, item);
        if (item == nullptr) return nullptr;
        // The item's own limit is set from the template here, by the test. Without it, a lowered
        // stack size would not reach stacks placed by hand.
        item->setMaxNum(mCatalogue.getTemplate(type, id)->getMaxNum());
        item->setNum(num);
        for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot) {
            // -1 marks an empty slot. Locked slots are passed over, so the slots opened by
            // makePlayer set the bag's real size. Stacks are never merged here, which lets a test
            // place two separate stacks of one id.
            if (!mPlayer->isBagLocked(slot) && mPlayer->getItem(slot) == -1) {
                EXPECT_TRUE(mPlayer->addItemByBagIndex(item->getIndex(), slot));
                return item;
            }
        }
        ADD_FAILURE() << "the bag is full";
        return nullptr;
    }

    // Fills every free open slot with a full stack of the filler.
    void fillBag() {
        while (mPlayer->getBagFreeSpace() > 0) {
            // Stops on a failed placement, because the free space would then not shrink and the
            // loop would not end.
            if (putStack(kFiller, 99) == nullptr) return;
        }
    }

    // Sums the units of an id over the bag's stacks, so stacks of 4 and 10 count as 14. Use the
    // item's own getNum to tell which stack paid.
    Engine::Int32 units(Engine::Int32 id) const { return mPlayer->getItemNum(id / 10000000, id); }

    // Loads recipe rows (cells joined by tabs) and keeps what the loader printed.
    bool loadRecipes(const std::vector<std::string>& rows) {
        std::string text = std::string(kRecipeHeader) + "\n";
        for (const std::string& row : rows) text += row + "\n";
        const std::string path = mDir.write("itemcombine.txt", text);
        // googletest allows one stdout capture at a time, so each one is closed before the
        // function returns, and a step passed to quietly must not call loadRecipes. mOutput holds
        // the last captured text only.
        testing::internal::CaptureStdout();
        const bool loaded = mCombine.loadConfig(path.c_str());
        mOutput = testing::internal::GetCapturedStdout();
        return loaded;
    }

    // Runs a step and keeps what it printed.
    template <typename Step>
    Error quietly(Step step) {
        testing::internal::CaptureStdout();
        const Error result = step();
        mOutput = testing::internal::GetCapturedStdout();
        return result;
    }

    bool printed(const std::string& text) const { return mOutput.find(text) != std::string::npos; }

    // The recipe result ids of a material, "" when it has no recipe.
    std::string resultsOf(Engine::Int32 materialID) {
        // getCombineInfo looks a recipe up by item, so a probe is created in the pool without ever
        // entering the bag. The text is the amount, a colon and the result ids, as in "5: 10000001
        // 10000002". A recipe without results gives "4:", which stays distinct from the empty text
        // for no recipe.
        Item* probe = mItems.getItem(mItems.createItem(
            static_cast<Item::ItemType>(materialID / 10000000), materialID, nullptr));
        ItemCombine::CombineInfo recipe;
        const bool found = mCombine.getCombineInfo(probe, recipe);
        // Removed before the early return below, so the probe does not stay in the pool and upset
        // a later getUsed check.
        mItems.removeItem(probe->getIndex());
        if (!found) return "";
        std::string text = std::to_string(recipe.mNum) + ":";
        for (Engine::Int32 id : recipe.mCombineItemIDs) text += " " + std::to_string(id);
        return text;
    }

    ScratchDir mDir;
    ItemTemplateSet mCatalogue;
    ItemSet mItems;
    RoleSet mRoles;
    PlayerSet mPlayers;
    ItemCombine mCombine;
    // Points at a player held by mPlayers. It dangles once that player is removed, so tests that
    // call removePlayer assign a new one straight away.
    Player* mPlayer = nullptr;
    Engine::Int32 mNextPlayer = 0;
    std::string mOutput;
};

// The stone chain of the fixtures: 2 dust make a chip, 4 chips a shard, 2 shards a gem.
const std::vector<std::string> kChain = {
    "70000000\t2\t70000001",
    "70000001\t4\t70000002",
    "70000002\t2\t70000003",
};

TEST_F(Combining, LoadKeepsRecipesAndTheLastRecipeOfAResult) {
    ASSERT_TRUE(loadRecipes({
        "50000001\t5\t10000001;;10000002;",
        "70000000\t4\t",
        "70000001\t3\t10000002",
    })) << mOutput;
    EXPECT_EQ("5: 10000001 10000002", resultsOf(kOre)) << "empty pieces are skipped";
    EXPECT_EQ("4:", resultsOf(kDust)) << "a recipe without results loads";
    EXPECT_EQ("", resultsOf(kSword));

    ItemCombine::MaterialInfo made;
    ASSERT_TRUE(mCombine.getMaterialInfo(kSword, made));
    EXPECT_EQ(kOre, made.mMaterialID);
    EXPECT_EQ(5, made.mNum);
    // The axe is listed by the ore row and again by the chip row. The reverse lookup names one
    // material per result, here the chip with 3, while the ore recipe above still lists the axe.
    ASSERT_TRUE(mCombine.getMaterialInfo(kAxe, made));
    EXPECT_EQ(kChip, made.mMaterialID) << "the last recipe listing a result wins";
    EXPECT_EQ(3, made.mNum);
    EXPECT_FALSE(mCombine.getMaterialInfo(kOre, made));
}

TEST_F(Combining, RefusedFilesNameTheRowAndColumnAndKeepTheLiveRecipes) {
    struct Case {
        const char* mName;
        std::vector<std::string> mRows;
        std::vector<std::string> mPrinted;
    };
    // Rows and columns are counted from 0 and the header is not counted, so the second data row is
    // row 1 and the Result cell is column 2.
    const Case cases[] = {
        {"result without template",
         {"50000001\t5\t10000001", "70000000\t4\t70000001;79999999"},
         {"itemcombine.txt has error at line 1.", "itemcombine.txt row 1 column 2"}},
        {"material without template",
         {"59999999\t5\t10000001"},
         {"itemcombine.txt has error at line 0.", "itemcombine.txt row 0 column 0"}},
        {"material without number", {"ore\t5\t10000001"}, {"itemcombine.txt row 0 column 0"}},
        {"result that is no number",
         {"50000001\t5\t10000001;1000000x"},
         {"itemcombine.txt has error at line 0.", "itemcombine.txt row 0 column 2"}},
        {"repeated material",
         {"50000001\t5\t10000001", "70000000\t4\t70000001", "50000001\t2\t10000002"},
         {"Load item combine info failed because of key [50000001] repeated.",
          "itemcombine.txt row 2 column 0"}},
    };
    // Gives the refused loads something they could damage. The first case also starts with a valid
    // ore row, so finding no ore recipe afterwards shows that the rows before the bad one are
    // dropped as well.
    ASSERT_TRUE(loadRecipes({"70000001\t3\t70000002"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_FALSE(loadRecipes(c.mRows));
        for (const std::string& line : c.mPrinted) EXPECT_TRUE(printed(line)) << mOutput;
        EXPECT_EQ("3: 70000002", resultsOf(kChip)) << "the live recipes stay";
        EXPECT_EQ("", resultsOf(kOre));
    }

    testing::internal::CaptureStdout();
    EXPECT_FALSE(mCombine.loadConfig(mDir.file("absent.txt").c_str()));
    mOutput = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(printed("Load " + mDir.file("absent.txt") + " failed.")) << mOutput;
}

TEST_F(Combining, AStackOfExactlyNumTurnsIntoOneResult) {
    ASSERT_TRUE(loadRecipes({"50000001\t5\t10000001"}));
    Item* ore = putStack(kOre, 5);
    // The index is saved first because a used-up stack leaves the pool, after which the ore
    // pointer must not be used.
    const Engine::Int32 oreIndex = ore->getIndex();
    Engine::Int32 out = -1;
    ASSERT_EQ(Err_Ok, mCombine.combine(mPlayer, ore, out));
    EXPECT_EQ(nullptr, mItems.getItem(oreIndex)) << "the used-up stack is gone";
    EXPECT_FALSE(mPlayer->hasItem(oreIndex));
    ASSERT_NE(nullptr, mItems.getItem(out));
    EXPECT_EQ(kSword, mItems.getItem(out)->getID());
    EXPECT_TRUE(mPlayer->hasItem(out));
    EXPECT_EQ(1, units(kSword));
    EXPECT_EQ(0, units(kOre));
    EXPECT_EQ(1, mItems.getUsed());
}

TEST_F(Combining, OnlyTheChosenStackPaysForAStackCombine) {
    ASSERT_TRUE(loadRecipes({"50000001\t5\t10000001"}));
    Item* ore = putStack(kOre, 4);
    // The bag now holds 14 ore, well over the 5 needed, but the stack passed in has 4. Paying from
    // the other stack would make this combine succeed.
    putStack(kOre, 10);
    Engine::Int32 out = -1;
    EXPECT_EQ(Err_NotEnoughMaterial, mCombine.combine(mPlayer, ore, out));
    EXPECT_EQ(-1, out);
    EXPECT_EQ(14, units(kOre));
    EXPECT_EQ(0, units(kSword));
}

TEST_F(Combining, StackCombineRefusalsChangeNothing) {
    ASSERT_TRUE(loadRecipes({"50000001\t0\t10000001", "70000000\t4\t", "70000001\t3\t70000002"}));
    struct Case {
        const char* mName;
        Engine::Int32 mID;
        bool mInBag;
        Error mResult;
    };
    const Case cases[] = {
        {"not in the bag", kChip, false, Err_NotExist},
        {"no recipe", kGem, true, Err_Cannot},
        {"recipe of Num 0", kOre, true, Err_Cannot},
        {"recipe without results", kDust, true, Err_Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Item* stack = putStack(c.mID, 9);
        if (!c.mInBag) {
            // Takes the stack out of the bag but leaves it in the pool, so the item can still be
            // passed in and read afterwards.
            ASSERT_TRUE(mPlayer->removeItemOnly(stack->getIndex()));
        }
        // Counted after the stack is placed, so an unchanged value means that no result was left
        // behind in the pool.
        const Engine::Int32 used = mItems.getUsed();
        Engine::Int32 out = -1;
        EXPECT_EQ(c.mResult, mCombine.combine(mPlayer, stack, out));
        EXPECT_EQ(9, stack->getNum());
        EXPECT_EQ(used, mItems.getUsed());
        EXPECT_EQ(-1, out);
    }
    Engine::Int32 out = -1;
    EXPECT_EQ(Err_NotExist, mCombine.combine(mPlayer, nullptr, out));
}

TEST_F(Combining, AFullBagRefusesTheResultAndKeepsTheMaterial) {
    ASSERT_TRUE(loadRecipes({"50000001\t5\t10000001"}));
    // Paying 5 of 7 leaves 2, so the ore could not free its own slot for the sword.
    Item* ore = putStack(kOre, 7);
    fillBag();
    const Engine::Int32 used = mItems.getUsed();
    Engine::Int32 out = -1;
    EXPECT_EQ(Err_Failed, quietly([&] { return mCombine.combine(mPlayer, ore, out); }));
    EXPECT_TRUE(printed("Add item [1:10000001] to player account-Smith failed!")) << mOutput;
    EXPECT_EQ(7, ore->getNum());
    EXPECT_EQ(used, mItems.getUsed()) << "the refused result left the pool";
    EXPECT_EQ(0, units(kSword));
}

TEST_F(Combining, TheResultIsDrawnFromTheList) {
    ASSERT_TRUE(loadRecipes({"50000001\t1\t10000001", "70000000\t1\t10000001;10000002;70000003"}));
    // A list of one always gives its id, whatever the draw.
    Engine::Int32 out = -1;
    ASSERT_EQ(Err_Ok, mCombine.combine(mPlayer, putStack(kOre, 1), out));
    EXPECT_EQ(kSword, mItems.getItem(out)->getID());

    std::vector<std::pair<Engine::Int32, Engine::Int32>> asked;
    // The draw asks for an index in a range that includes both ends: three results give 0 to 2.
    // Returning the high end picks the last id, the gem.
    mCombine.setRandomSource([&](Engine::Int32 low, Engine::Int32 high) {
        asked.emplace_back(low, high);
        return high;
    });
    ASSERT_EQ(Err_Ok, mCombine.combine(mPlayer, putStack(kDust, 1), out));
    EXPECT_EQ(kGem, mItems.getItem(out)->getID());
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(0, asked[0].first);
    EXPECT_EQ(2, asked[0].second);
}

TEST_F(Combining, AChosenResultIsPaidAcrossStacksInSlotOrder) {
    ASSERT_TRUE(loadRecipes({"50000001\t4\t10000001"}));
    Item* first = putStack(kOre, 3);
    const Engine::Int32 firstIndex = first->getIndex();
    Item* second = putStack(kOre, 6);
    // Two swords cost 2 x 4 = 8 ore. The first stack gives its 3 and disappears, and the second
    // gives 5 of its 6, leaving 1.
    ASSERT_EQ(Err_Ok, mCombine.combine(mPlayer, kSword, 2));
    EXPECT_EQ(2, units(kSword));
    EXPECT_EQ(nullptr, mItems.getItem(firstIndex)) << "the first stack is spent first";
    EXPECT_EQ(1, second->getNum());

    EXPECT_EQ(Err_NotEnoughMaterial, mCombine.combine(mPlayer, kSword, 1));
    EXPECT_EQ(1, second->getNum());
    EXPECT_EQ(2, units(kSword));
}

TEST_F(Combining, AChosenResultBeyondOneStackMakesAndPaysForOneStack) {
    addTemplate(kSword, 5);
    ASSERT_TRUE(loadRecipes({"50000001\t2\t10000001"}));
    Item* ore = putStack(kOre, 20);
    // Seven swords are asked for but a stack holds 5, so 5 are made for 5 x 2 = 10 ore. The code
    // is still Err_Ok, so a caller that needs the full count must look at the bag or call again.
    ASSERT_EQ(Err_Ok, mCombine.combine(mPlayer, kSword, 7));
    EXPECT_EQ(5, units(kSword));
    EXPECT_EQ(10, ore->getNum()) << "Num x the units made";
}

TEST_F(Combining, ChosenResultRefusals) {
    ASSERT_TRUE(loadRecipes({"50000001\t0\t10000001", "70000000\t4\t70000001"}));
    putStack(kOre, 50);
    putStack(kDust, 50);
    struct Case {
        const char* mName;
        Engine::Int32 mResultID;
        Engine::Int32 mCount;
        Error mResult;
    };
    // The 13 chips would need 13 x 4 = 52 dust against the 50 in the bag, so that case is refused
    // for its material. The loop can reuse one bag because no case may change it.
    const Case cases[] = {
        {"no recipe makes it", kGem, 1, Err_Failed},
        {"recipe of Num 0", kSword, 3, Err_Cannot},
        {"count 0", kChip, 0, Err_Invalid},
        {"negative count", kChip, -2, Err_Invalid},
        {"more than the bag holds", kChip, 13, Err_NotEnoughMaterial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(c.mResult, mCombine.combine(mPlayer, c.mResultID, c.mCount));
        EXPECT_EQ(50, units(kOre));
        EXPECT_EQ(50, units(kDust));
        EXPECT_EQ(0, units(c.mResultID));
    }
    EXPECT_EQ(Err_Unknown, mCombine.combine(nullptr, kChip, 1));
}

// Plans and runs of deep combining toward a number of shards.
TEST_F(Combining, DeepCombiningPlansFromTheTopAndMakesFromTheBottom) {
    ASSERT_TRUE(loadRecipes(kChain));
    struct Case {
        const char* mName;
        Engine::Int32 mChips;
        Engine::Int32 mDust;
        Error mResult;
        const char* mSteps;  // planned steps "id x count", top first
        Engine::Int32 mShardsAfter;
        Engine::Int32 mChipsAfter;
        Engine::Int32 mDustAfter;
    };
    // The bag holds 1 shard; the goal is 3. Each shard takes 4 chips, each chip 2 dust.
    const Case cases[] = {
        {"enough chips", 8, 0, Err_Ok, "70000002x2", 3, 0, 0},
        {"one level further down", 5, 6, Err_Ok, "70000002x2 70000001x3", 3, 0, 0},
        {"dust runs out", 5, 5, Err_NotEnoughMaterial, "70000002x2 70000001x3", 1, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new player starts each case with an empty bag, so the counts do not carry over.
        mPlayers.removePlayer(mPlayer->getIndex());
        mPlayer = makePlayer("Smith", 12);
        putStack(kShard, 1);
        if (c.mChips > 0) putStack(kChip, c.mChips);
        if (c.mDust > 0) putStack(kDust, c.mDust);

        std::list<ItemCombine::MaterialInfo> steps;
        // The count is the total the bag should hold, not an amount to add: with 1 shard held, a
        // goal of 3 plans 2. They take 8 chips; with 5 held, 3 are missing and need 6 dust. Five
        // dust is too few, yet the steps planned so far are still handed back with the error.
        EXPECT_EQ(c.mResult, mCombine.deepMaterial(mPlayer, kShard, 3, steps));
        std::string planned;
        // In a planned step mMaterialID is the item to make and mNum how many of it, unlike
        // getMaterialInfo, where the pair describes what is consumed.
        for (const ItemCombine::MaterialInfo& step : steps) {
            planned += (planned.empty() ? "" : " ") + std::to_string(step.mMaterialID) + "x" +
                       std::to_string(step.mNum);
        }
        EXPECT_EQ(c.mSteps, planned);

        // Runs on the same bag, so the final counts also show that planning spent nothing. When
        // the plan fails nothing is made, even though the 5 chips could have paid for one shard.
        EXPECT_EQ(c.mResult, mCombine.deepCombine(mPlayer, kShard, 3));
        EXPECT_EQ(c.mShardsAfter, units(kShard));
        EXPECT_EQ(c.mChipsAfter, units(kChip));
        EXPECT_EQ(c.mDustAfter, units(kDust));
    }
}

TEST_F(Combining, DeepCombiningTowardWhatTheBagHoldsDoesNothing) {
    ASSERT_TRUE(loadRecipes(kChain));
    putStack(kShard, 3);
    // The chips would pay for 7 more shards, so leaving them untouched shows that the goal is
    // compared with what is held.
    putStack(kChip, 30);
    std::list<ItemCombine::MaterialInfo> steps;
    EXPECT_EQ(Err_Ok, mCombine.deepMaterial(mPlayer, kShard, 3, steps));
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(Err_Ok, mCombine.deepCombine(mPlayer, kShard, 3));
    EXPECT_EQ(3, units(kShard));
    EXPECT_EQ(30, units(kChip));
    EXPECT_EQ(Err_Unknown, mCombine.deepCombine(nullptr, kShard, 3));
}

TEST_F(Combining, DeepChainsThatNeverEndOrOverflowAreRefused) {
    struct Case {
        const char* mName;
        std::vector<std::string> mRecipes;
        Engine::Int32 mNeed;
        Error mResult;
    };
    // The large case holds 1 shard and needs 3 more: 3 x 1000000 chips less the 2 held is 2999998,
    // and a million dust for each goes far beyond a 32-bit count. In the two loops the need leads
    // back to the shard, so planning has to stop by itself with an error.
    const Case cases[] = {
        {"chip and shard make each other",
         {"70000001\t3\t70000002", "70000002\t1\t70000001"},
         5,
         Err_NotEnoughMaterial},
        {"a shard makes a shard", {"70000002\t2\t70000002"}, 5, Err_NotEnoughMaterial},
        {"need beyond 32 bits",
         {"70000000\t1000000\t70000001", "70000001\t1000000\t70000002"},
         4,
         Err_NotEnoughMaterial},
        {"recipe of Num 0", {"70000001\t0\t70000002"}, 4, Err_Cannot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mPlayers.removePlayer(mPlayer->getIndex());
        mPlayer = makePlayer("Smith", 12);
        ASSERT_TRUE(loadRecipes(c.mRecipes));
        putStack(kShard, 1);
        putStack(kChip, 2);
        putStack(kDust, 99);
        EXPECT_EQ(c.mResult, mCombine.deepCombine(mPlayer, kShard, c.mNeed));
        EXPECT_EQ(1, units(kShard));
        EXPECT_EQ(2, units(kChip));
        EXPECT_EQ(99, units(kDust));
    }
}

TEST_F(Combining, AFailedStepEndsDeepCombining) {
    // With a stack size of 5 the chip stack placed below is already full and cannot absorb new
    // chips. The 12 dust pay 6 and keep 6, so that slot does not come free either.
    addTemplate(kChip, 5);
    ASSERT_TRUE(loadRecipes(kChain));
    putStack(kShard, 1);
    putStack(kChip, 5);  // a full stack: new chips need a slot of their own
    putStack(kDust, 12);
    fillBag();
    // The plan makes 3 chips (6 dust) first; they find no room.
    EXPECT_EQ(Err_Failed, quietly([&] { return mCombine.deepCombine(mPlayer, kShard, 3); }));
    EXPECT_TRUE(printed("Add item [7:70000001] to player account-Smith failed!")) << mOutput;
    EXPECT_EQ(1, units(kShard));
    EXPECT_EQ(5, units(kChip));
    EXPECT_EQ(12, units(kDust));
}

TEST_F(Combining, DeepStepsLargerThanAStackAreMadeAStackAtATime) {
    // A single combine makes at most one stack, so the step for 12 chips has to be repeated. It
    // costs 12 x 2 = 24 dust, which leaves 16 of the 40.
    addTemplate(kChip, 4);
    ASSERT_TRUE(loadRecipes(kChain));
    putStack(kDust, 40);
    // Three shards need 12 chips: made as three stacks of 4.
    ASSERT_EQ(Err_Ok, mCombine.deepCombine(mPlayer, kShard, 3));
    EXPECT_EQ(3, units(kShard));
    EXPECT_EQ(0, units(kChip));
    EXPECT_EQ(16, units(kDust));
}

TEST(CombiningAlone, NothingWorksWithoutCatalogueAndPool) {
    ScratchDir dir;
    // The table is a bare header without rows, so the refusal cannot come from a bad cell.
    const std::string path = dir.write("itemcombine.txt", std::string(kRecipeHeader) + "\n");
    ItemCombine combine;
    EXPECT_FALSE(combine.loadConfig(path.c_str()));
    Engine::Int32 out = -1;
    // Inside the fixture, a null stack with a valid player gives Err_NotExist instead.
    EXPECT_EQ(Err_Unknown, combine.combine(nullptr, nullptr, out));
    EXPECT_EQ(Err_Unknown, combine.combine(nullptr, kChip, 1));
}

}  // namespace
