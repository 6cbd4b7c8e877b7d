/*
 * Checks how experience turns into levels and what the client is told about it, over a real
 * connection. A gain is paid against the level table, the player's roles move to the templates of
 * the new level, and the notices are then read back as bytes. The level table is static state of
 * Player, so each test loads its own and the level fixture clears it afterwards. The last fixture
 * does the same for VIP levels and the purchase allowance that follows them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/VipManager.h"
#include "support/OnlineWorld.h"

namespace {

// The id, change and value of a modified-attribute notice.
struct Notice {
    Engine::Int32 mType;
    Engine::Int32 mValue;
    Engine::Int32 mAbsValue;
    bool operator==(const Notice& other) const {
        return mType == other.mType && mValue == other.mValue && mAbsValue == other.mAbsValue;
    }
};

// Reads four bytes, lowest first: 2C 01 00 00 gives 300. The string must hold at least at + 4
// bytes, as nothing is checked here.
Engine::Int32 readInt32(const std::string& bytes, size_t at) {
    Engine::UInt32 bits = 0;
    // Each byte passes through unsigned char because a plain char may be signed; 0x80 and above
    // would then spread ones over the higher bytes.
    for (size_t i = 0; i < 4; ++i)
        bits |= static_cast<Engine::UInt32>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<Engine::Int32>(bits);
}

// Levels 1..3 need 100, 200 and 300; level 3 is the top (no row 4). Role templates exist for
// jobs 1 and 3 at levels 1..3 and for job 2 at levels 1..2 only.
class Levels : public OnlineWorld {
protected:
    void SetUp() override {
        OnlineWorld::SetUp();
        // One list of levels per job, starting at job 1; job 2 stops at level 2.
        writeRoleTemplates({{1, 2, 3}, {1, 2}, {1, 2, 3}});
        ASSERT_TRUE(Player::loadLevelUpInfo(
            writeTable("levelup.txt", "Level\tExp", {"1\t100", "2\t200", "3\t300"}).c_str()));
        mPlayer = makePlayer("Climber", 1);
    }
    void TearDown() override {
        Player::clearLevelUpInfo();
        OnlineWorld::TearDown();
    }

    static std::vector<Notice> noticesOf(const std::vector<std::string>& messages) {
        std::vector<Notice> notices;
        for (const std::string& message : messages) {
            // A notice is 11 bytes: the kind 41, two bytes of type, four of change and four of
            // value. Role records and shared attributes are passed over, so the result keeps the
            // notices in the order they came.
            if (message.size() == 11 && message[0] == 41) {
                const Engine::Int32 type = static_cast<unsigned char>(message[1]) |
                                           (static_cast<unsigned char>(message[2]) << 8);
                notices.push_back({type, readInt32(message, 3), readInt32(message, 7)});
            }
        }
        return notices;
    }

    Player* mPlayer = nullptr;
};

TEST_F(Levels, AGainClimbsToTheTopLevelWithItsNoticesInOrder) {
    Role* first = makeRole(mPlayer, 1, 1);
    Role* third = makeRole(mPlayer, 3, 1);
    bindPlayer(mPlayer);
    // 1000 pays 100 for level 1 and 200 for level 2. The 700 left over exceed what the top level
    // holds and are cut to 300.
    mPlayer->addExperience(1000);

    EXPECT_EQ(3, mPlayer->getLevel());
    EXPECT_EQ(300, mPlayer->getExperience()) << "held at the top level's requirement";
    // A template ID is job * 1000 + level, so job 1 goes from 1001 to 1003. The role keeps its
    // index while its ID changes, so the player's lookup by ID has to follow.
    EXPECT_EQ(1003, first->getID());
    EXPECT_EQ(3, first->getLevel());
    EXPECT_EQ(30, first->getAttribute(0)) << "the new template's values";
    EXPECT_EQ(3003, third->getID());
    EXPECT_EQ(first->getIndex(), mPlayer->getRoleByID(1003));
    EXPECT_FALSE(mPlayer->hasRoleByID(1001));
    EXPECT_EQ(third->getIndex(), mPlayer->getRoleByUUID(third->getUUID()));
    EXPECT_TRUE(mPlayer->hasRole(third->getIndex()));

    const std::vector<std::string> messages = receiveAll();
    // Per level: the level notice (the requirement at the new level), the battle point;
    // then the experience; then every role's record and the shared attributes.
    const Engine::Int32 battlePoint = mPlayer->getBattlePoint(false);
    const std::vector<Notice> notices = noticesOf(messages);
    ASSERT_EQ(5u, notices.size());
    EXPECT_TRUE((Notice{MAT_Level, 200, 2}) == notices[0]);
    EXPECT_EQ(MAT_BattlePoint, notices[1].mType);
    EXPECT_TRUE((Notice{MAT_Level, 300, 3}) == notices[2]);
    // The change is counted from the value told one level earlier, which ties the two battle point
    // notices together.
    EXPECT_TRUE((Notice{MAT_BattlePoint, battlePoint - notices[1].mAbsValue, battlePoint}) ==
                notices[3]);
    EXPECT_TRUE((Notice{MAT_Experience, 1000, 300}) == notices[4]);
    // Five notices, one record for each of the two roles, and the shared attributes once.
    ASSERT_EQ(8u, messages.size());
    EXPECT_EQ(notice(MAT_Experience, 1000, 300), messages[4]);
    EXPECT_EQ(37, messages[5][0]);
    EXPECT_EQ(first->getIndex(), readInt32(messages[5], 1));
    EXPECT_EQ(37, messages[6][0]);
    EXPECT_EQ(third->getIndex(), readInt32(messages[6], 1));
    // The cast is needed where char is signed: the byte then reads as -97 and would not equal the
    // int 159.
    EXPECT_EQ(static_cast<char>(159), messages[7][0]);
}

TEST_F(Levels, ExperienceAgainstTheRequirement) {
    struct Case {
        const char* mName;
        Engine::Int32 mLevel;
        Engine::Int32 mExperience;
        Engine::Int32 mGain;
        Engine::Int32 mNewLevel;
        Engine::Int32 mNewExperience;
    };
    // Meeting the requirement exactly gives the level and leaves 0. In the wrapping case 150 +
    // INT_MAX does not fit in 32 bits and must still end at the top. A loss stops at 0 and takes
    // no level away: 50 - 80 gives 0 at level 2.
    const Case cases[] = {
        {"at the top level", 3, 300, 50, 3, 300},
        {"exactly the requirement", 1, 0, 100, 2, 0},
        {"one short", 1, 50, 49, 1, 99},
        {"a gain that would wrap", 2, 150, INT_MAX, 3, 300},
        {"a loss", 2, 50, -80, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Level and experience are set directly, so no case depends on the one before it.
        mPlayer->setLevel(c.mLevel);
        mPlayer->setExperience(c.mExperience);
        mPlayer->addExperience(c.mGain);
        EXPECT_EQ(c.mNewLevel, mPlayer->getLevel());
        EXPECT_EQ(c.mNewExperience, mPlayer->getExperience());
    }

    // Without a level gained only the experience is told.
    bindPlayer(mPlayer);
    mPlayer->setLevel(3);
    mPlayer->setExperience(300);
    mPlayer->addExperience(50);
    const std::vector<std::string> messages = receiveAll();
    ASSERT_EQ(1u, messages.size());
    // The change told is the 50 asked for, even though the value could not rise above 300.
    EXPECT_EQ(notice(MAT_Experience, 50, 300), messages[0]);
}

TEST_F(Levels, ALoadingPlayerLevelsWithoutNotices) {
    makeRole(mPlayer, 1, 1);
    bindPlayer(mPlayer);
    // Loading holds back the notices, not the rule: 150 still gives level 2 with 50 left. The
    // player is bound so that a notice would arrive if one were sent.
    mPlayer->setLoading(true);
    mPlayer->addExperience(150);
    mPlayer->setLoading(false);
    EXPECT_EQ(2, mPlayer->getLevel());
    EXPECT_EQ(50, mPlayer->getExperience());
    EXPECT_TRUE(noticesOf(receiveAll()).empty());
}

// The player still gains the level. The roles are changed in order until one has no template, so
// job 3 keeps 3002 although a template 3003 exists.
TEST_F(Levels, ARoleWithoutATemplateForTheNewLevelStaysWithItsPlayer) {
    mPlayer->setLevel(2);
    Role* first = makeRole(mPlayer, 1, 2);
    Role* second = makeRole(mPlayer, 2, 2);
    Role* third = makeRole(mPlayer, 3, 2);
    // The count of roles in use is compared at the end, to show that the failed change neither
    // loses a role nor leaves a spare one behind.
    const Engine::Int32 used = mRoles.getUsed();
    mPlayer->setExperience(0);
    mPlayer->addExperience(200);

    EXPECT_EQ(3, mPlayer->getLevel());
    EXPECT_EQ(1003, first->getID());
    // No template 2003: this role and the ones after it keep their templates.
    EXPECT_EQ(2002, second->getID());
    EXPECT_EQ(3002, third->getID());
    std::vector<Engine::Int32> list;
    mPlayer->getRoleList(list);
    EXPECT_EQ(
        (std::vector<Engine::Int32>{first->getIndex(), second->getIndex(), third->getIndex()}),
        list);
    EXPECT_EQ(second->getIndex(), mPlayer->getRoleByID(2002));
    EXPECT_TRUE(mPlayer->hasRoleByUUID(third->getUUID()));
    EXPECT_EQ(used, mRoles.getUsed());
}

TEST_F(Levels, TheLevelTableLoads) {
    EXPECT_EQ(200, Player::getLevelUpExperience(2));
    // Levels without a row answer -1, on either side of the table.
    EXPECT_EQ(-1, Player::getLevelUpExperience(4));
    EXPECT_EQ(-1, Player::getLevelUpExperience(0));

    EXPECT_TRUE(Player::loadLevelUpInfo((mDir.path() + "/missing.txt").c_str()));
    EXPECT_EQ(200, Player::getLevelUpExperience(2)) << "a missing file keeps the table";

    const std::string repeated =
        writeTable("repeated.txt", "Level\tExp", {"1\t10", "2\t20", "2\t30", "3\t40"});
    // The second row for level 2 ends the load with false. Level 3 had 300 in the table before, so
    // its -1 shows that the old rows were dropped and the row after the repeat was not read.
    EXPECT_FALSE(Player::loadLevelUpInfo(repeated.c_str()));
    EXPECT_EQ(20, Player::getLevelUpExperience(2)) << "the rows before the repeat stay";
    EXPECT_EQ(-1, Player::getLevelUpExperience(3));

    const char* source = std::getenv("GS_SOURCE_DIR");
    // The sample table is found through this environment variable, so the test fails when it is
    // run without it.
    ASSERT_NE(nullptr, source);
    const std::string sample = std::string(source) + "/sample/Worldhost/settings/levelup.txt";
    ASSERT_TRUE(Player::loadLevelUpInfo(sample.c_str()));
    EXPECT_EQ(100, Player::getLevelUpExperience(1));
    EXPECT_EQ(400, Player::getLevelUpExperience(2));
}

// Five VIP levels; the vitality allowance grows 1, 2, 3, 5, 8.
class VipNotices : public OnlineWorld {
protected:
    void SetUp() override {
        OnlineWorld::SetUp();
        // The five rows are levels 0 to 4, which is why 99 ends at 4.
        ASSERT_TRUE(mVip.loadBuyNumConfig(
            writeTable("buynum.txt", "v", {"1", "2", "3", "5", "8"}).c_str()));
        mPlayer = makePlayer("Patron", 10);
        bindPlayer(mPlayer);
    }

    VipManager mVip;
    Player* mPlayer = nullptr;
};

TEST_F(VipNotices, ALevelChangeTellsTheDifferenceUnlessLoading) {
    mPlayer->setVipLevel(2);
    EXPECT_EQ(notice(MAT_VipLevel, 2, 2), receive());
    mPlayer->setVipLevel(99);
    EXPECT_EQ(notice(MAT_VipLevel, 2, 4), receive()) << "clamped before it is told";
    mPlayer->setLoading(true);
    // Going from level 4 to 3 swaps 8 for 5 in the allowance even while loading, but sends no
    // notice.
    mPlayer->addVipLevel(-1);
    mPlayer->setLoading(false);
    EXPECT_EQ(3, mPlayer->getVipLevel());
    EXPECT_EQ(4, mPlayer->getBuyNum(VipManager::BNT_Vitality))
        << "0 - 1 + 3, - 3 + 8, and also while loading - 8 + 5";
    EXPECT_EQ("", receive(kQuietMs));
}

}  // namespace
