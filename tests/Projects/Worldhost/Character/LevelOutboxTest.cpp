// A level gain as the world's outbox sees it, without a world server: the notices in
// order, then every role's record and the shared attributes, all for the player's
// connection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Projects/Worldhost/Character/RoleTemplateSet.h"
#include "Projects/Worldhost/support/RecordingWorldOutbox.h"
#include "support/CharacterWorld.h"

namespace {

// The level table and the outbox are set up per test. The outbox keeps the order of the calls in
// one list and their arguments in others, so order and content are checked apart.
class LevelOutbox : public CharacterWorld {
protected:
    void SetUp() override {
        // Levels 1..3 need 100, 200 and 300.
        ASSERT_TRUE(Player::loadLevelUpInfo(
            writeTable("levelup.txt", "Level\tExp", {"1\t100", "2\t200", "3\t300"}).c_str()));
    }
    // The table belongs to the Player class and not to one player, so it would otherwise outlast
    // the test.
    void TearDown() override { Player::clearLevelUpInfo(); }

    RoleTemplateSet mTemplates;
    RecordingWorldOutbox mOutbox;
};

TEST_F(LevelOutbox, AGainOfOneLevelCallsBackInOrder) {
    Player* player = makePlayer("Climber", 1);
    Role* first = makeRole(player, 1, 1);
    Role* second = makeRole(player, 3, 1);
    player->setClientID(7);
    // Drops what the setup recorded, so the list compared below holds the calls of the gain alone.
    mOutbox.calls.clear();

    // 100 of the 150 pay for level 1, and the remaining 50 fall short of the 200 that level 2 asks
    // for.
    player->addExperience(150);

    ASSERT_EQ(2, player->getLevel());
    const std::vector<std::string> expected = {"notifyModified", "notifyModified",
                                               "notifyModified", "sendRoleInfo",
                                               "sendRoleInfo",   "notifySharedAttr"};
    ASSERT_EQ(expected, mOutbox.calls);
    const auto& m = mOutbox.modified;
    EXPECT_EQ(MAT_Level, m[0].mType);
    EXPECT_EQ(200, m[0].mValue) << "the requirement at the new level";
    EXPECT_EQ(2, m[0].mAbsValue);
    EXPECT_EQ(MAT_BattlePoint, m[1].mType);
    EXPECT_EQ(player->getBattlePoint(false), m[1].mAbsValue);
    EXPECT_EQ(MAT_Experience, m[2].mType);
    // The change is the whole gain, although only 50 is left after the level was paid.
    EXPECT_EQ(150, m[2].mValue);
    EXPECT_EQ(50, m[2].mAbsValue);
    for (const auto& entry : m) EXPECT_EQ(player, entry.mPlayer);
    for (const auto& info : mOutbox.roleInfos) {
        EXPECT_EQ(7, info.mClientID);
        EXPECT_EQ(player, info.mPlayer);
    }
    EXPECT_EQ(first, mOutbox.roleInfos[0].mRole);
    EXPECT_EQ(second, mOutbox.roleInfos[1].mRole);
    EXPECT_EQ(std::vector<Player*>{player}, mOutbox.sharedAttr);

    // No level within reach: the experience notice alone.
    mOutbox.calls.clear();
    player->addExperience(10);
    EXPECT_EQ(std::vector<std::string>{"notifyModified"}, mOutbox.calls);
    // 50 + 10 = 60. The last entry is read because clearing calls leaves the earlier notices in
    // modified.
    EXPECT_EQ(60, mOutbox.modified.back().mAbsValue);
}

}  // namespace
