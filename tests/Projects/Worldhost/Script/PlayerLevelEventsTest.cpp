/*
 * Checks which events a player's level and VIP level changes send to the Python scripts, and what
 * value goes with them. The fixture loads small level and VIP tables, adds one player and clears
 * the recorder last, so that the exact counts in the tests cover their own steps alone. A test
 * then changes the player and reads the result back through events().
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <string>
#include <utility>
#include <vector>

#include "Projects/Worldhost/Character/RoleTemplateSet.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/PyMessages.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

// Levels 1..3 need 100, 200 and 300 (level 3 is the top); three VIP levels.
class PlayerLevelEventsTest : public ScriptFixture {
protected:
    void SetUp() override {
        startSample();
        ASSERT_TRUE(Player::loadLevelUpInfo(
            mDir.write("levelup.txt", "Level\tExp\n1\t100\n2\t200\n3\t300\n").c_str()));
        ASSERT_TRUE(mVip.loadBuyNumConfig(mDir.write("buynum.txt", "v\n1\n2\n3\n").c_str()));
        mPlayer = mPlayers->getPlayer(mPlayers->addBlankPlayer(1, "uuid-l", "acc-l", "Lia"));
        ASSERT_NE(mPlayer, nullptr);
        bind("player", mPlayer->getPyObject());
        run("import engine\nengine.Instance.clear()");
    }
    void TearDown() override {
        // The level table is loaded and cleared through static calls on Player, so it would
        // outlast this fixture if it were left loaded.
        Player::clearLevelUpInfo();
        ScriptFixture::TearDown();
    }

    // The ids of the recorded events, and whether each came with the player's twin and the
    // value expected of it.
    std::vector<std::pair<int, bp::object>> events() {
        std::vector<std::pair<int, bp::object>> found;
        bp::list recorded = recordedEvents();
        for (bp::ssize_t i = 0; i < bp::len(recorded); ++i) {
            bp::object event = recorded[i];
            EXPECT_TRUE(event[1] == mPlayer->getPyObject());
            // The value stays a Python object because it is None for a level-up but a number for a
            // VIP change.
            found.emplace_back(bp::extract<int>(event[0])(), event[2]);
        }
        return found;
    }

    ScratchDir mDir;
    RoleTemplateSet mTemplates;
    VipManager mVip;
    Player* mPlayer = nullptr;
};

TEST_F(PlayerLevelEventsTest, EachLevelReachesTheScriptsAlsoWhileLoading) {
    mPlayer->setLoading(true);
    // 1000 exceeds the 600 of all three rows together, so the player climbs 1 to 2 to 3 and stops:
    // two steps, two events.
    mPlayer->addExperience(1000);
    mPlayer->setLoading(false);
    EXPECT_EQ(3, mPlayer->getLevel());
    const auto found = events();
    ASSERT_EQ(2u, found.size());
    for (const auto& event : found) {
        EXPECT_EQ(MSG_PLAYER_LEVELUP, event.first);
        EXPECT_TRUE(event.second.is_none());
    }
}

TEST_F(PlayerLevelEventsTest, AVipChangeTellsTheOldLevelUnlessLoading) {
    mPlayer->setVipLevel(1);
    mPlayer->setVipLevel(5);
    mPlayer->setLoading(true);
    // This change takes effect but sends nothing, which is why three calls leave two events.
    mPlayer->setVipLevel(0);
    mPlayer->setLoading(false);
    const auto found = events();
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(MSG_PLAYER_VIPLEVEL_CHANGED, found[0].first);
    EXPECT_TRUE(found[0].second == bp::object(0));
    EXPECT_EQ(MSG_PLAYER_VIPLEVEL_CHANGED, found[1].first);
    EXPECT_TRUE(found[1].second == bp::object(1)) << "the level before the clamped change";
    EXPECT_EQ(0, mPlayer->getVipLevel());
}

}  // namespace
