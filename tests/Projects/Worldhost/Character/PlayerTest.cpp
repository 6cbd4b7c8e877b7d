/*
 * Checks a player's counters, its role list and its bag against the role, item and player pools
 * that CharacterWorld supplies. A test makes a player, hands it roles or items by pool index, then
 * looks at both sides: what the player reports and what the pools still hold. The Bag tests share
 * one player whose bag starts with four open slots, so a few items fill it and the expected slot
 * numbers and free space follow from that size.
 */
#include <gtest/gtest.h>

#include <climits>

#include "support/CharacterWorld.h"

namespace {

class PlayerValues : public CharacterWorld {};

TEST_F(PlayerValues, AddersClampWithoutWrapping) {
    Player* player = makePlayer("Banker", 1);
    struct Case {
        const char* mName;
        Engine::Int32 mStart;
        Engine::Int32 mDelta;
        Engine::Int32 mExpected;
    };
    // The four counters share the range 0 to 2000000000. The sum 2000000000 + INT_MAX does not fit
    // in 32 bits, so a plain Int32 addition would overflow before any clamp could see it.
    const Case cases[] = {
        {"spend more than held", 300, -500, 0},
        {"at the bound", 2000000000, 1, 2000000000},
        {"a delta that would wrap", 2000000000, INT_MAX, 2000000000},
        {"a large gain", 1, INT_MAX, 2000000000},
        {"far below zero", 5, INT_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        player->setMoney(c.mStart);
        player->addMoney(c.mDelta);
        EXPECT_EQ(c.mExpected, player->getMoney());
        player->setGoldMoney(c.mStart);
        player->addGoldMoney(c.mDelta);
        EXPECT_EQ(c.mExpected, player->getGoldMoney());
        player->setEnergy(c.mStart);
        player->addEnergy(c.mDelta);
        EXPECT_EQ(c.mExpected, player->getEnergy());
        player->setPlayedTime(c.mStart);
        player->addPlayedTime(c.mDelta);
        EXPECT_EQ(c.mExpected, player->getPlayedTime());
    }
    player->setLevel(-3);
    EXPECT_EQ(0, player->getLevel());
    // The title buff is read back as a percentage of the base value: a bonus of 15 is held as 100
    // + 15 = 115.
    player->setTitleBuffPPH(1, 15);
    EXPECT_EQ(115, player->getTitleBuffPPH().at(1));
}

TEST_F(PlayerValues, RolesAreKeyedThreeWays) {
    Player* player = makePlayer("Leader", 30);
    Role* third = makeRole(player, 3, 30);
    Role* first = makeRole(player, 1, 30);
    // The twin has template id 1030, the same as the job-1 level-30 role, so the player refuses
    // it. It stays in the role pool without an owner, which matters for the count at the end.
    Role* twin = mRoles.getRole(mRoles.addRole(1030, nullptr));
    EXPECT_FALSE(player->addRole(twin->getIndex()));
    EXPECT_FALSE(player->hasRole(twin->getIndex()));
    EXPECT_FALSE(player->addRole(-1));
    std::vector<Engine::Int32> list;
    player->getRoleList(list);
    // The list comes back with job 1 before job 3 although the job-3 role was added first, so
    // callers see key order and not insertion order.
    EXPECT_EQ((std::vector<Engine::Int32>{first->getIndex(), third->getIndex()}), list);
    EXPECT_EQ(third->getIndex(), player->getRoleByID(3030));
    EXPECT_EQ(-1, player->getRoleByID(2030));
    EXPECT_EQ(first->getIndex(), player->getRoleByUUID(first->getUUID()));
    EXPECT_TRUE(player->hasRoleByUUID(third->getUUID()));
    EXPECT_TRUE(player->hasRoleByJob(3));
    EXPECT_FALSE(player->hasRoleByJob(2));
    EXPECT_STREQ(player->getUUID(), first->getPlayerUUID());

    // Clearing releases the roles and the bag items and locks every slot.
    const Engine::Int32 used = mRoles.getUsed();
    giveItem(player, Item::IMT_Material, Item::IST_Material, 5001);
    mPlayers.removePlayer(player->getIndex());
    // Only the two owned roles go back to the pool; the refused twin still holds its slot.
    EXPECT_EQ(used - 2, mRoles.getUsed());
    EXPECT_EQ(0, mItems.getUsed());
    EXPECT_EQ(0, player->getBagFreeSpace());
}

class Bag : public CharacterWorld {
protected:
    void SetUp() override { mPlayer = makePlayer("Hoarder", 10, 4); }

    Player* mPlayer = nullptr;
};

TEST_F(Bag, AddItemStacksOnlyWhenTheWholeCountFits) {
    Item* high = giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, 5001, 95);
    Item* low = giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, 5001, 10);
    Item* incoming = makeItem(Item::IMT_Material, Item::IST_Material, 5001, 5);
    Engine::Int32 combined = -1;
    // The stacks have room for 4 and 89 units, so all 5 fit: 4 raise the first stack from 95 to 99
    // and the last one raises the second from 10 to 11. The incoming item is then used up, which
    // leaves two items in the pool.
    ASSERT_TRUE(mPlayer->addItem(incoming->getIndex(), &combined, true));
    EXPECT_EQ(99, high->getNum());
    EXPECT_EQ(11, low->getNum());
    EXPECT_EQ(std::max(high->getIndex(), low->getIndex()), combined);
    EXPECT_EQ(2, mItems.getUsed());

    low->setNum(60);
    high->setNum(95);
    // Now the room is 4 + 39 = 43, less than 50. Nothing is merged in part; the item keeps its
    // count and takes slot 2, the first empty one.
    Item* big = makeItem(Item::IMT_Material, Item::IST_Material, 5001, 50);
    ASSERT_TRUE(mPlayer->addItem(big->getIndex(), &combined, true));
    EXPECT_EQ(big->getIndex(), combined);
    EXPECT_EQ(95, high->getNum());
    EXPECT_EQ(60, low->getNum());
    EXPECT_EQ(2, big->getPosition());
    giveItem(mPlayer, Item::IMT_Stone, Item::IST_Stone_COMM, 7001);
    EXPECT_EQ(0, mPlayer->getBagFreeSpace());
    // A full third stack adds no room, so 50 units still face 43 and no slot is free. The refusal
    // must leave the incoming item and the stacks as they were.
    big->setNum(99);
    Item* refused = makeItem(Item::IMT_Material, Item::IST_Material, 5001, 50);
    EXPECT_FALSE(mPlayer->addItem(refused->getIndex(), &combined, true));
    EXPECT_EQ(50, refused->getNum());
    EXPECT_EQ(95, high->getNum());

    Player* other = makePlayer("Other", 10, 4);
    Item* foreign = makeItem(Item::IMT_Stone, Item::IST_Stone_COMM, 7001);
    foreign->setPlayerUUID(other->getUUID());
    EXPECT_FALSE(mPlayer->addItem(foreign->getIndex()));
}

TEST_F(Bag, ConsumingUnitsAcrossStacks) {
    Item* first = giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, 5001, 5);
    Item* second = giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, 5001, 10);
    const Engine::Int32 firstIndex = first->getIndex();
    // The bag holds 5 + 10 = 15 units. A request for 16 fails before anything is taken, a negative
    // count is refused, and zero succeeds without effect.
    EXPECT_FALSE(mPlayer->removeItemAndDestroy(Item::IMT_Material, 5001, 16));
    EXPECT_FALSE(mPlayer->removeItemAndDestroy(Item::IMT_Material, 5001, -3));
    EXPECT_TRUE(mPlayer->removeItemAndDestroy(Item::IMT_Material, 5001, 0));
    EXPECT_EQ(15, mPlayer->getItemNum(Item::IMT_Material, 5001));
    // Taking 12 empties the first stack of 5 and draws the other 7 from the second, leaving 3. The
    // emptied stack is gone from both bag and pool, so it is looked up by its saved index.
    ASSERT_TRUE(mPlayer->removeItemAndDestroy(Item::IMT_Material, 5001, 12));
    EXPECT_EQ(nullptr, mItems.getItem(firstIndex));
    EXPECT_FALSE(mPlayer->hasItem(firstIndex));
    EXPECT_EQ(3, second->getNum());
    EXPECT_EQ(second->getIndex(), mPlayer->getItemByType(Item::IMT_Material, 5001));
    EXPECT_TRUE(mPlayer->hasItemByType(Item::IMT_Material, 5001));
    EXPECT_FALSE(mPlayer->hasItemByType(Item::IMT_Material, 5002));
}

TEST_F(Bag, AnOwnedStackAtZeroLeavesTheBagAndThePool) {
    Item* stack = giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, 5001, 2);
    const Engine::Int32 index = stack->getIndex();
    stack->changeNum(-1);
    EXPECT_TRUE(mPlayer->hasItem(index));
    // One unit is left, so a change of -5 overshoots zero. The item then removes itself from its
    // owner's bag and from the pool; the pointer must not be used after this call.
    stack->changeNum(-5);
    EXPECT_FALSE(mPlayer->hasItem(index));
    EXPECT_EQ(nullptr, mItems.getItem(index));
    EXPECT_EQ(4, mPlayer->getBagFreeSpace());
}

TEST_F(Bag, SlotsAndLocks) {
    // Slots 0 to 3 are open. Slots outside the bag's range read as locked, so a caller that tests
    // the lock first is also kept from a bad slot.
    EXPECT_TRUE(mPlayer->isBagLocked(4));
    EXPECT_TRUE(mPlayer->isBagLocked(-1));
    EXPECT_TRUE(mPlayer->isBagLocked(Player::MaxBagSize));
    // Unlocking one past the last slot is ignored, while slot 299 opens; the free space therefore
    // grows from 4 to 5, not 6. Open slots need not be contiguous.
    mPlayer->setBagLocked(Player::MaxBagSize, false);
    mPlayer->setBagLocked(299, false);
    EXPECT_FALSE(mPlayer->isBagLocked(299));
    EXPECT_EQ(5, mPlayer->getBagFreeSpace());
    Item* item = makeItem(Item::IMT_Stone, Item::IST_Stone_COMM, 7001);
    EXPECT_FALSE(mPlayer->addItemByBagIndex(item->getIndex(), 4));
    ASSERT_TRUE(mPlayer->addItemByBagIndex(item->getIndex(), 299));
    EXPECT_FALSE(mPlayer->addItemByBagIndex(item->getIndex(), 299));
    EXPECT_EQ(item->getIndex(), mPlayer->getItem(299));
    EXPECT_EQ(299, item->getPosition());
    EXPECT_STREQ(mPlayer->getUUID(), item->getPlayerUUID());
    // This takes the item out of the bag but leaves it alive in the pool, unlike
    // removeItemAndDestroy. The second call fails because the player no longer holds it.
    ASSERT_TRUE(mPlayer->removeItemOnly(item->getIndex()));
    EXPECT_FALSE(mPlayer->removeItemOnly(item->getIndex()));
    EXPECT_NE(nullptr, mItems.getItem(item->getIndex()));
    EXPECT_EQ(-1, mPlayer->getItem(299));
}

}  // namespace
