/*
 * Checks the bytes a connected client receives when something about its player changes. A change
 * goes through the player or the application, which sends a notice to the player's connection, and
 * the test reads it back with receive. Messages come in the order they were sent, so the next
 * expected message arriving also proves that the calls before it sent nothing.
 */
#include <gtest/gtest.h>

#include "support/OnlineWorld.h"

namespace {

// The character model beside a world server with one client connected, bound to a player.
class Notify : public OnlineWorld {
protected:
    void SetUp() override {
        OnlineWorld::SetUp();
        // The third argument is the bag size: two places, so the bag test fills it with its second
        // item.
        mPlayer = makePlayer("Online", 30, 2);
        bindPlayer(mPlayer);
    }

    Player* mPlayer = nullptr;
};

TEST_F(Notify, AddersSendTheDeltaAndTheNewValue) {
    mPlayer->setMoney(300);
    mPlayer->addMoney(-500);
    // The change is told as asked, while the value is held at 0: 300 - 500 does not go below it.
    EXPECT_EQ(notice(MAT_Money, -500, 0), receive());
    mPlayer->setMoney(2000000000);
    mPlayer->addMoney(1);
    // Money is held at 2000000000, and the change of 1 is still told.
    EXPECT_EQ(notice(MAT_Money, 1, 2000000000), receive());
    mPlayer->addEnergy(7);
    EXPECT_EQ(notice(MAT_Energy, 7, 7), receive());
    mPlayer->addLevel(3);
    mPlayer->setLoading(true);
    mPlayer->setMoney(0);
    mPlayer->addMoney(5);
    mPlayer->addGoldMoney(-1);
    mPlayer->setLoading(false);
    mPlayer->addVigor(2);
    // Neither the level adder nor a loading player sends anything.
    EXPECT_EQ(notice(MAT_Vigor, 2, 2), receive());
    // The amount did change while loading; only the notice was held back.
    EXPECT_EQ(5, mPlayer->getMoney());
    // Any type value goes out; an off-line player gets nothing.
    mApp.notifyModified(mPlayer, static_cast<ModifiedAttributeType>(99), 1, 2);
    EXPECT_EQ(notice(99, 1, 2), receive());
    // A client ID of -1 marks the player as off-line. Neither this player nor a null one may cause
    // a message.
    mPlayer->setClientID(-1);
    mPlayer->addVigor(1);
    mApp.notifyModified(nullptr, MAT_Money, 1, 1);
    EXPECT_EQ("", receive(kQuietMs));
}

TEST_F(Notify, TheBagTellsWhenItFillsAndEmpties) {
    giveItem(mPlayer, Item::IMT_Stone, Item::IST_Stone_COMM, 7001);
    Item* last = makeItem(Item::IMT_Material, Item::IST_Material, 5001);
    ASSERT_TRUE(mPlayer->addItem(last->getIndex()));
    // The first item left a place free and sent nothing, so this is the first message to arrive.
    EXPECT_EQ(notice(MAT_BagIsMax, 0, 1), receive());
    const Engine::Int32 index = last->getIndex();
    ASSERT_TRUE(mPlayer->removeItemOnly(index));
    // The removal push (kind 2), then the bag has room again.
    const char removal[] = {42, 2, static_cast<char>(index & 0xFF), static_cast<char>((index >> 8) & 0xFF),
                            static_cast<char>((index >> 16) & 0xFF), static_cast<char>((index >> 24) & 0xFF)};
    // The length is passed because the index holds zero bytes, which would end a plain C string
    // early.
    EXPECT_EQ(std::string(removal, sizeof(removal)), receive());
    EXPECT_EQ(notice(MAT_BagIsMax, 0, 0), receive());
}

TEST_F(Notify, TheLastTrackToReachAStepAdvancesTheRoles) {
    StrengthenTables tables;
    for (int level = 1; level < 30; ++level)
        tables.mTrain.push_back("1\t" + std::to_string(level) + "\t100");
    loadStrengthen(tables);
    Role* role = makeRole(mPlayer, 1, 30);
    for (Engine::Int32 track = 0; track < Role::RTA_Count; ++track)
        role->setTrainInfo(track, {20, 0});
    // Dodge alone is behind, at 19 with 50 of the 100 its row asks for. Once it reaches 20 every
    // track stands there, and that is what triggers the notice.
    role->setTrainInfo(Role::RTA_Dodge, {19, 50});
    Item* item = giveItem(mPlayer, Item::IMT_Consumable, Item::IST_RoleTrain5, 4105, 3);
    item->setSpar(60);
    ASSERT_EQ(Err_Ok, mStrengthen.strengthen(mPlayer, role, item, Role::RTA_Dodge));
    EXPECT_EQ(notice(MAT_TrainAdvance, 20, 20), receive());
    EXPECT_EQ(20, role->getTrainDodgeLv());
}

TEST_F(Notify, SharedAttributeNoticeCountsItsEntries) {
    makeRole(mPlayer, 1, 30)->setDefence(77);
    makeRole(mPlayer, 2, 30);
    mApp.notifySharedAttr(mPlayer);
    const std::string message = receive();
    // One byte of kind and four of count, then 40 bytes for each role.
    ASSERT_EQ(5u + 2 * 40, message.size());
    EXPECT_EQ(static_cast<char>(159), message[0]);
    EXPECT_EQ(std::string("\x02\x00\x00\x00", 4), message.substr(1, 4));
    EXPECT_EQ(std::string("\x01\x00\x00\x00", 4), message.substr(5, 4));
    // 17 is 12 bytes into the first entry, where the defence of 77 (0x4d) stands; 45 is 5 + 40,
    // the start of the second entry.
    EXPECT_EQ(std::string("\x4d\x00\x00\x00", 4), message.substr(17, 4));
    EXPECT_EQ(std::string("\x02\x00\x00\x00", 4), message.substr(45, 4));
}

}  // namespace
