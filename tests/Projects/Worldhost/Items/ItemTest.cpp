#include <gtest/gtest.h>

#include "Projects/Worldhost/Items/ItemSet.h"

namespace {

// Items are made without a twin here: no interpreter runs in this test.
class ItemCount : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mItems.initItems(4)); }

    Item* make(Engine::UInt16 maxNum, const char* owner) {
        const Engine::Int32 index = mItems.createItem(Item::IMT_Stone, 7001, nullptr);
        EXPECT_GE(index, 0);
        Item* item = mItems.getItem(index);
        if (item == nullptr) return nullptr;
        item->setMaxNum(maxNum);
        item->setPlayerUUID(owner);
        item->setPosition(3);
        item->setItemSubType(Item::IST_Stone_Weapon);
        return item;
    }

    ItemSet mItems;
};

TEST_F(ItemCount, ChangeNumCapsAtTheStackSizeAndOnlyTouchesBagItems) {
    Item* item = make(5, "");
    ASSERT_NE(nullptr, item);
    item->changeNum(10);
    EXPECT_EQ(5, item->getNum());
    item->changeNum(-2);
    EXPECT_EQ(3, item->getNum());

    for (Item::Status status : {Item::S_InRole, Item::S_InItem}) {
        item->setStatus(status);
        item->changeNum(-10);
        EXPECT_EQ(3, item->getNum()) << status;
        EXPECT_EQ(1, mItems.getUsed());
    }
}

TEST_F(ItemCount, ALooseItemAtZeroGivesItsSlotBackCleared) {
    Item* item = make(5, "");
    ASSERT_NE(nullptr, item);
    const Engine::Int32 index = item->getIndex();
    item->changeNum(-1);
    EXPECT_EQ(nullptr, mItems.getItem(index));
    EXPECT_EQ(0, mItems.getUsed());
    EXPECT_EQ(0, item->getNum());
    EXPECT_EQ(-1, item->getPosition());
    EXPECT_EQ(Item::S_InBag, item->getStatus());
    EXPECT_EQ(Item::IST_Unknown, item->getItemSubType());
    EXPECT_STREQ("", item->getPlayerUUID());
}

}  // namespace
