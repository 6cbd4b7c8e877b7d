/*
 * Checks how a player's bag moves, merges, sorts, counts and looks up item stacks. Tests place
 * items in chosen slots with putAt, run one bag operation and compare slots as short texts. Items
 * live in a shared pool and the bag holds their indexes, so some tests also check how many pool
 * entries remain.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/CharacterWorld.h"

namespace {

// A bag of ten unlocked slots, filled slot by slot.
class BagMoves : public CharacterWorld {
protected:
    // Also called by hand inside a test to get a fresh bag for the next case.
    void SetUp() override { mPlayer = makePlayer("Sorter", 10, 10); }

    // Fills a given slot directly, so the starting layout does not depend on where the bag would
    // place an item itself.
    Item* putAt(Engine::Int32 slot, Item::ItemType type, Engine::Int32 id, Engine::Int32 num,
                Engine::Int32 availableTime = 0) {
        Item* item = makeItem(type, Item::IST_Material, id, num);
        item->setAvailableTime(availableTime);
        EXPECT_TRUE(mPlayer->addItemByBagIndex(item->getIndex(), slot));
        return item;
    }
    // "type:id x count" of a slot, "" when empty.
    std::string slot(Engine::Int32 bagIndex) const {
        // An empty slot yields an index for which the pool has no item, hence the null check.
        Item* item = mItems.getItem(mPlayer->getItem(bagIndex));
        if (item == nullptr) return "";
        return std::to_string(item->getItemType()) + ":" + std::to_string(item->getID()) + " x" +
               std::to_string(item->getNum());
    }

    Player* mPlayer = nullptr;
};

TEST_F(BagMoves, MoveMergeAndSwap) {
    struct Case {
        const char* mName;
        Engine::Int32 mSrcNum;
        Engine::Int32 mDstID;  // 0: the target slot stays empty
        Engine::Int32 mDstNum;
        bool mTargetLocked;
        bool mMoved;
        const char* mSrcAfter;
        const char* mDstAfter;
    };
    // A stack holds at most 99: 80 + 19 merges completely, while 80 + 30 = 110 fills the target
    // and leaves 11 in the source. Different ids do not merge but trade places.
    const Case cases[] = {
        {"onto an empty slot", 30, 0, 0, false, true, "", "5:501 x30"},
        {"onto a locked slot", 30, 0, 0, true, false, "5:501 x30", ""},
        {"merge that fits", 19, 501, 80, false, true, "", "5:501 x99"},
        {"merge that fills the stack", 30, 501, 80, false, true, "5:501 x11", "5:501 x99"},
        {"another item swaps", 30, 502, 7, false, true, "5:502 x7", "5:501 x30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Each case starts with a new player, so stacks and locks from the previous case cannot
        // leak into it.
        mPlayers.removePlayer(mPlayer->getIndex());
        SetUp();
        putAt(1, Item::IMT_Material, 501, c.mSrcNum);
        if (c.mDstID != 0) putAt(6, Item::IMT_Material, c.mDstID, c.mDstNum);
        if (c.mTargetLocked) mPlayer->setBagLocked(6, true);
        EXPECT_EQ(c.mMoved, mPlayer->moveItem(1, 6));
        EXPECT_EQ(c.mSrcAfter, slot(1));
        // For the locked target the refused move and the untouched source are what is checked.
        if (!c.mTargetLocked) {
            EXPECT_EQ(c.mDstAfter, slot(6));
        }
    }
}

// A move onto the same slot succeeds but must not merge the stack with itself, which would change
// the count of 40. MaxBagSize is one past the last valid index and -1 one before the first.
TEST_F(BagMoves, MoveOntoItselfOrFromNothingChangesNothing) {
    Item* stack = putAt(2, Item::IMT_Material, 501, 40);
    EXPECT_TRUE(mPlayer->moveItem(2, 2));
    EXPECT_EQ(40, stack->getNum());
    EXPECT_EQ(stack->getIndex(), mPlayer->getItem(2));
    EXPECT_FALSE(mPlayer->moveItem(3, 2)) << "empty source";
    EXPECT_FALSE(mPlayer->moveItem(2, Player::MaxBagSize));
    EXPECT_FALSE(mPlayer->moveItem(-1, 2));
    EXPECT_EQ("5:501 x40", slot(2));
}

TEST_F(BagMoves, SortGroupsByTypeThenKeyAsText) {
    putAt(1, Item::IMT_Armor, 5, 3);
    putAt(2, Item::IMT_Weapon, 7, 50);
    putAt(3, Item::IMT_Armor, 5, 4);
    putAt(4, Item::IMT_Material, 9, 1);
    putAt(5, Item::IMT_Material, 10, 1);
    putAt(6, Item::IMT_Material, 9, 1, 500);  // another use-from time: never merged
    putAt(7, Item::IMT_Material, 10, 60);
    putAt(8, Item::IMT_Material, 10, 60);
    mPlayer->sortBag();
    // Weapons (1) come before armor (2) and material (5). Within a type, ids compare as text, so
    // "10" precedes "9". The armor stacks join to 3 + 4 = 7, and 1 + 60 + 60 = 121 of item 10
    // become 99 and 22.
    const char* expected[] = {"1:7 x50", "2:5 x7", "5:10 x99", "5:10 x22",
                              "5:9 x1",  "5:9 x1", "",         ""};
    for (Engine::Int32 i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i], slot(i));
    }
    // Eight stacks went in; the armor merge frees one and item 10 shrinks from three stacks to
    // two, leaving six.
    EXPECT_EQ(6, mItems.getUsed()) << "merged stacks leave the pool";
    Item* first = mItems.getItem(mPlayer->getItem(0));
    // Sorting must update the position stored in the item as well as the bag's slot.
    EXPECT_EQ(0, first->getPosition());
    EXPECT_TRUE(mPlayer->hasItem(first->getIndex()));
}

// The sorted items flow around locked slot 1 into 0, 2 and 3. Nothing may be lost or placed in the
// locked slot.
TEST_F(BagMoves, SortSkipsALockedSlotBetweenUnlockedOnes) {
    putAt(3, Item::IMT_Material, 1, 5);
    putAt(4, Item::IMT_Material, 2, 5);
    putAt(5, Item::IMT_Material, 3, 5);
    mPlayer->setBagLocked(1, true);
    mPlayer->sortBag();
    EXPECT_EQ("5:1 x5", slot(0));
    EXPECT_EQ(-1, mPlayer->getItem(1));
    EXPECT_EQ("5:2 x5", slot(2));
    EXPECT_EQ("5:3 x5", slot(3));
    EXPECT_EQ(3, mItems.getUsed());
    std::vector<Engine::Int32> seen;
    EXPECT_EQ(5, mPlayer->getItemNumAndIndex(Item::IMT_Material, 3, seen)) << "still in view";
}

// Slots 2 to 9 hold stones and slot 0 holds 90 of item 501, which leaves room for 9 more there
// plus the empty slot 1.
TEST_F(BagMoves, FittingCheck) {
    addTemplate(Item::IMT_Weapon, 7, 99);
    addTemplate(Item::IMT_Material, 501, 99);
    for (Engine::Int32 i = 2; i < 10; ++i) putAt(i, Item::IMT_Stone, 700 + i, 1);
    putAt(0, Item::IMT_Material, 501, 90);
    // One free slot (1) left.
    struct Case {
        const char* mName;
        // Item type, then id, then count; the name hides the fixture's item pool inside the case.
        std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>> mItems;
        bool mFits;
    };
    // 150 splits into 99 + 51 and needs two slots. For item 501, 100 is 9 on the stack plus 91 in
    // the free slot, but 109 leaves 100, one too many for a slot. In the last case the weapon
    // takes the free slot, so the tenth 501 has nowhere to go.
    const Case cases[] = {
        {"150 need two slots", {{1, {{7, 150}}}}, false},
        {"99 take one", {{1, {{7, 99}}}}, true},
        {"room of a stack", {{5, {{501, 9}}}}, true},
        {"stack room then a slot", {{5, {{501, 100}}}}, true},
        {"stack room then two slots", {{5, {{501, 109}}}}, false},
        {"both on one slot", {{1, {{7, 1}}}, {5, {{501, 10}}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(c.mFits, mPlayer->canAddToBag(c.mItems));
    }
    // With the bag full, only room on an existing stack can still take anything.
    putAt(1, Item::IMT_Stone, 799, 1);
    EXPECT_FALSE(mPlayer->canAddToBag(Item::IMT_Weapon, 7, 0)) << "no slot for a count of 0";
    EXPECT_TRUE(mPlayer->canAddToBag(Item::IMT_Material, 501, 9));
}

TEST_F(BagMoves, PrefixAndUUIDLookups) {
    Item* sword = putAt(3, Item::IMT_Weapon, 11011011, 1);
    putAt(5, Item::IMT_Weapon, 11011099, 2);
    std::vector<Engine::Int32> found;
    // The result sums the counts (1 + 2 = 3), while found receives one index per stack, so two.
    EXPECT_EQ(3, mPlayer->getItemNumAndIndexByIDPrefix(Item::IMT_Weapon, 11011, found));
    EXPECT_EQ(2u, found.size());
    // With two matches, the one in the lower slot is returned.
    EXPECT_EQ(sword->getIndex(), mPlayer->getItemByIDPrefix(Item::IMT_Weapon, 11011));
    EXPECT_TRUE(mPlayer->hasItemByIDPrefix(Item::IMT_Weapon, 11011));
    EXPECT_FALSE(mPlayer->hasItemByIDPrefix(Item::IMT_Armor, 11011));
    EXPECT_TRUE(mPlayer->hasItemByUUID(sword->getUUID()));
    EXPECT_FALSE(mPlayer->removeItemOnlyByUUID("no-such-item"));
    EXPECT_TRUE(mPlayer->removeItemOnlyByUUID(sword->getUUID()));
    EXPECT_FALSE(mPlayer->hasItemByUUID(sword->getUUID()));
}

}  // namespace
