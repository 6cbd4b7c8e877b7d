/*
 * Checks using items from the C++ side and changing their counts from the scripts. The fixture
 * starts the sample scripts, makes one player with two open bag slots and registers one consumable
 * kind. Each test then builds stacks that have both a C++ pointer and a script name for the same
 * item, so it can act through one and look through the other. Once a stack is gone, the tests go
 * on only with its saved index and its script name.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <ctime>
#include <string>

#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

const Engine::Int32 kPotion = 44000001;

// Items of the sample scripts used by their owner, and the count methods of MItem.
class ItemUseTest : public ScriptFixture {
protected:
    void SetUp() override {
        startSample();
        mPlayer = mPlayers->getPlayer(mPlayers->addBlankPlayer(1, "uuid-1", "account-1", "Alice"));
        ASSERT_NE(nullptr, mPlayer);
        mPlayer->setBagLocked(0, false);
        mPlayer->setBagLocked(1, false);
        addItemKind(Item::IMT_Consumable, kPotion, 99);
    }

    // A stack of potions in bag slot `slot`, its twin bound to `name` in the scripts.
    Item* potions(Engine::Int32 num, Engine::Int32 slot, const char* name) {
        Item* item = mItems->getItem(mItems->createItem(Item::IMT_Consumable, kPotion, nullptr));
        // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded here and the null is returned for the caller to assert on.
        EXPECT_NE(nullptr, item);
        if (item == nullptr) return nullptr;
        item->setNum(num);
        EXPECT_TRUE(mPlayer->addItemByBagIndex(item->getIndex(), slot));
        bind(name, item->getPyObject());
        return item;
    }

    int intOf(const std::string& expression) { return bp::extract<int>(eval(expression)); }

    Player* mPlayer = nullptr;
};

TEST_F(ItemUseTest, AConsumableTakesOneUnitPerUseAndTheLastTakesTheStack) {
    Item* stack = potions(2, 0, "it");
    ASSERT_NE(nullptr, stack);
    // Taken while the item exists, because the last use removes it and the pointer may not be read
    // after that.
    const Engine::Int32 index = stack->getIndex();
    EXPECT_TRUE(stack->canUse());
    EXPECT_TRUE(stack->doUse());
    EXPECT_EQ(1, stack->getNum());

    // Not before its usable-from time.
    stack->setAvailableTime(static_cast<Engine::Int32>(std::time(nullptr)) + 3600);
    EXPECT_FALSE(stack->canUse());
    stack->setAvailableTime(0);

    EXPECT_TRUE(stack->doUse());
    EXPECT_EQ(nullptr, mItems->getItem(index));
    EXPECT_EQ(-1, mPlayer->getItem(0));
    EXPECT_EQ(-1, intOf("it.getIndex()")) << "the script's object is unbound";
    EXPECT_EQ(0, intOf("it.getNum()"));
}

TEST_F(ItemUseTest, NoOwnerOrAFailingScriptMeansNoUse) {
    Item* stack = potions(3, 0, "it");
    ASSERT_NE(nullptr, stack);
    stack->setPlayerUUID("uuid-gone");
    EXPECT_FALSE(stack->canUse());
    EXPECT_FALSE(stack->doUse());
    // The owner is put back so that the refusals below can come only from the failing scripts.
    stack->setPlayerUUID("uuid-1");

    // Replacing the methods on the class also reaches the object already bound. Both bodies
    // compile and raise only when called, one by a division by zero and one by an unknown name.
    run("import item\nitem.ItemConsumable.canUse = lambda self, player: 1 / 0\n"
        "item.ItemConsumable.doUse = lambda self, player: undefined_name");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(stack->canUse());
    EXPECT_FALSE(stack->doUse());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("Item.cpp_")) << output;
    EXPECT_EQ(3, stack->getNum());
}

TEST_F(ItemUseTest, ScriptsSetAndChangeCountsOfBagItemsOnly) {
    Item* stack = potions(3, 0, "it");
    Item* worn = potions(3, 1, "worn");
    ASSERT_TRUE(stack != nullptr && worn != nullptr);
    run("it.setNum(5)");
    EXPECT_EQ(5, stack->getNum());
    run("it.changeNum(200)");
    EXPECT_EQ(99, stack->getNum()) << "capped at the stack size";
    run("it.changeNum(-9)");
    EXPECT_EQ(90, stack->getNum());

    // For an item with this status all three calls do nothing, even the setNum(0) that destroys a
    // bag item further down.
    worn->setStatus(Item::S_InRole);
    run("worn.setNum(7)\nworn.changeNum(-3)\nworn.setNum(0)");
    EXPECT_EQ(3, worn->getNum());

    const Engine::Int32 index = stack->getIndex();
    run("it.setNum(0)");
    EXPECT_EQ(nullptr, mItems->getItem(index));
    EXPECT_EQ(-1, mPlayer->getItem(0));
    EXPECT_EQ(-1, intOf("it.getIndex()"));
    run("it.setNum(4)\nit.changeNum(1)");  // unbound: nothing, no error
    EXPECT_EQ(0, intOf("it.getNum()"));
    EXPECT_EQ(1, mItems->getUsed());
}

}  // namespace
