// The arena ladder on its own: robot names, reward bands and climb rewards, target draws,
// rank switches with their indexes, tiers and energy.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Scenes/Arena.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/WorldRandom.h"
#include "support/ScratchDir.h"

namespace {

class ArenaTest : public ::testing::Test {
protected:
    // Every test starts with a ladder of 2000 places and a fixed seed, so draws repeat from run to
    // run. The ladder holds no robots until a test loads them.
    void SetUp() override {
        ASSERT_TRUE(mPlayers.initPlayers(16));
        ASSERT_TRUE(configure(2000));
        WorldRandom::seed(7);
    }
    // The random source is shared by the whole program, so one set by a test would otherwise reach
    // the tests after it.
    void TearDown() override { WorldRandom::setSource({}); }

    bool configure(Engine::Int32 maxRank, const std::string& extra = "") {
        Engine::ConfigFile cfg;
        // The extra lines follow MaxRank and so belong to the [Game] section, unless they open one
        // of their own.
        if (!cfg.load(mDir.write("wh.config", "[Game]\nMaxRank = " + std::to_string(maxRank) +
                                                  "\n" + extra)
                          .c_str()))
            return false;
        return mArena.loadArenaCfg(cfg);
    }

    std::string robotFile(Engine::Int32 count, const std::string& more = "") {
        // The first line is the column header, so Bot0 is the first row of data and a robot's
        // number equals its zero-based row.
        std::string text = "Name\n";
        for (Engine::Int32 i = 0; i < count; ++i) text += "Bot" + std::to_string(i) + "\n";
        return mDir.write("namerobot.txt", text + more);
    }

    // A seeded ladder of 2000 robots, Bot0 .. Bot1999.
    void seedLadder() {
        // A failed assertion here leaves only this helper; the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(mArena.loadRobots(robotFile(2000).c_str()));
        ASSERT_TRUE(mArena.initData());
    }

    Player* addPlayer(const char* name, Engine::Int32 level = 30) {
        // The account and uuid come from the name, so "Climber" has "acc-Climber" and
        // "uuid-Climber", which later checks rely on. Names must therefore differ within a test.
        const std::string uuid = std::string("uuid-") + name;
        const std::string account = std::string("acc-") + name;
        Player* player = mPlayers.getPlayer(
            mPlayers.addBlankPlayer(1, uuid.c_str(), account.c_str(), name));
        // EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        EXPECT_NE(player, nullptr);
        if (player != nullptr) player->setLevel(level);
        return player;
    }

    // Puts the player at a place as a stored row would.
    void place(Player* player, Engine::Int32 rank) {
        // Goes through the overload that takes a stored row, which applies no enter level, unlike
        // the one that takes a player.
        Arena::Info info;
        info.mRank = rank;
        copyTextField(info.mUUID, sizeof(info.mUUID), player->getUUID());
        copyTextField(info.mAccount, sizeof(info.mAccount), player->getAccount());
        copyTextField(info.mName, sizeof(info.mName), player->getName());
        info.mLevel = player->getLevel();
        mArena.addPlayer(info);
    }

    ScratchDir mDir;
    PlayerSet mPlayers;
    Arena mArena;
};

TEST_F(ArenaTest, RobotNamesMustBeEnoughAndDistinct) {
    // One name short of the 2000 places.
    EXPECT_FALSE(mArena.loadRobots(robotFile(1999).c_str()));
    EXPECT_FALSE(mArena.loadRobots(robotFile(2000, "Bot7\n").c_str())) << "row 2000 repeats";
    EXPECT_FALSE(mArena.loadRobots(mDir.file("missing.txt").c_str()));
    // A surplus of names is allowed. The refused loads before it must leave nothing behind that
    // spoils this one.
    ASSERT_TRUE(mArena.loadRobots(robotFile(2001).c_str()));
    ASSERT_TRUE(mArena.initData());
    EXPECT_EQ(2000, mArena.getMaxRank());
    // Places are counted from 0, so 1999 is the last one and 2000 is already outside.
    const Arena::Info* last = mArena.getInfo(1999);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->mValid);
    EXPECT_TRUE(last->mIsRobot);
    EXPECT_STREQ("Bot1999", last->mName);
    EXPECT_EQ(99, last->mLevel);
    EXPECT_EQ(1, last->mIcon);
    EXPECT_EQ(5, last->mBattlePoint);
    EXPECT_EQ(1999, mArena.getRankByName("Bot1999"));
    EXPECT_EQ(-1, mArena.getRankByName("Bot2000")) << "a name beyond the places";
    EXPECT_EQ(-1, mArena.getRankByAccount("")) << "robots' empty accounts are not indexed";
    EXPECT_EQ(nullptr, mArena.getInfo(2000));
    EXPECT_EQ(nullptr, mArena.getInfo(-1));
}

TEST_F(ArenaTest, MaxRankOutsideTheDrawableRangeIsRefused) {
    // Both edges from each side: 21 and 10001 are the smallest and largest usable values.
    const struct {
        Engine::Int32 mMaxRank;
        bool mUsable;
    } cases[] = {{20, false}, {21, true}, {2000, true}, {10001, true}, {10002, false}};
    for (const auto& c : cases) {
        // Loading accepts even an unusable value; only checkMaxRank judges it.
        ASSERT_TRUE(configure(c.mMaxRank));
        EXPECT_EQ(c.mUsable, mArena.checkMaxRank()) << c.mMaxRank;
    }
}

TEST_F(ArenaTest, BandsAndClimbRewards) {
    ASSERT_TRUE(mArena.loadRewards(
        mDir.write("arenareward.txt",
                   "From\tTo\tMoney\tGold\tType\tID\tNum\tRate\n"
                   "1\t10\t500\t5\t2\t7\t1\t100\n"
                   "11\t2000\t100\t1\t\t\t\t10\n"
                   "0\t5\t9\t9\t9\t9\t9\t9\n"            // starts before place 1: skipped
                   "11\t12\t9\t9\t9\t9\t9\t9\n"          // repeats a start: skipped
                   "2001\t2001\t9\t9\t9\t9\t9\t9\n")     // accepted, never applies
            .c_str()));
    // The table counts places from 1 and getReward from 0, so 9 is place 10, the end of the first
    // band, and 10 is place 11, the start of the second.
    const Arena::Reward* first = mArena.getReward(9);
    const Arena::Reward* second = mArena.getReward(10);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(500, first->mMoney);
    EXPECT_EQ(7, first->mItemID);
    EXPECT_EQ(100, second->mMoney);
    EXPECT_EQ(-1, second->mItemType) << "an empty cell takes the default";
    EXPECT_EQ(-1, second->mItemID);
    EXPECT_EQ(10, second->mRate);
    // Compares pointers: the whole band shares one reward object.
    EXPECT_EQ(second, mArena.getReward(1999));
    EXPECT_EQ(nullptr, mArena.getReward(2000));
    // The total matches a count of each place at its Rate over 100: ten places at 1 give 10, and
    // 1990 places at 0.1 give 199, together 209.
    EXPECT_EQ(209, mArena.getTotal());
    EXPECT_EQ(209, mArena.calRankReward(0));
    EXPECT_EQ(199, mArena.calRankReward(10));
    EXPECT_EQ(0, mArena.calRankReward(-1));
    // The arguments are the new rank, then the old one. A climb pays the difference of the two
    // sums, 209 - 199 = 10; a fall pays nothing, and coming from off the ladder pays the full sum
    // of the new rank.
    EXPECT_EQ(10, mArena.calRankUpReward(0, 10));
    EXPECT_EQ(0, mArena.calRankUpReward(10, 0));
    EXPECT_EQ(209, mArena.calRankUpReward(0, -1));
}

TEST_F(ArenaTest, TargetsStayInTheChallengersWindow) {
    seedLadder();
    Player* player = addPlayer("Climber");
    // Both ranks lie five places past the start of a tier, 200 and 1000 by getArenaDan. The
    // expected targets are the five places between, so they are the same for every seed.
    const std::vector<Engine::Int32> at205 = {200, 201, 202, 203, 204};
    const std::vector<Engine::Int32> at1005 = {1000, 1001, 1002, 1003, 1004};
    for (Engine::UInt32 seed = 1; seed <= 20; ++seed) {
        WorldRandom::seed(seed);
        SCOPED_TRACE(seed);
        const std::vector<Engine::Int32> unranked = mArena.refreshTarget(player);
        ASSERT_EQ(5u, unranked.size());
        // A set drops duplicates, so a size of 5 means five different targets.
        EXPECT_EQ(5u, std::set<Engine::Int32>(unranked.begin(), unranked.end()).size());
        for (Engine::Int32 rank : unranked) {
            EXPECT_GE(rank, 1600);
            EXPECT_LE(rank, 1999);
        }
        EXPECT_TRUE(std::is_sorted(unranked.begin(), unranked.end()));

        place(player, 205);
        EXPECT_EQ(at205, mArena.refreshTarget(player));
        place(player, 1005);
        EXPECT_EQ(at1005, mArena.refreshTarget(player));
        place(player, 10);
        const std::vector<Engine::Int32> top = mArena.refreshTarget(player);
        ASSERT_EQ(5u, top.size());
        for (Engine::Int32 rank : top) {
            EXPECT_GE(rank, 0);
            EXPECT_LE(rank, 29);
            // The window reaches to both sides of the player here, so the player's own place has
            // to be left out.
            EXPECT_NE(10, rank);
        }
        // Back off the ladder: the robot returns to the places used.
        for (Engine::Int32 rank : {205, 1005, 10}) {
            Arena::Info robot;
            robot.mRank = rank;
            robot.mIsRobot = true;
            copyTextField(robot.mName, sizeof(robot.mName),
                          ("Bot" + std::to_string(rank)).c_str());
            mArena.addPlayer(robot);
        }
        // Fatal, because the next round begins with the draw for a player without a place and
        // would test something else if one were left.
        ASSERT_EQ(-1, mArena.getRankByAccount(player->getAccount()));
    }
    std::map<Engine::Int32, Arena::Info*> list;
    mArena.getTarget(player, list);
    EXPECT_EQ(5u, list.size());
}

// A source that always gives the same number cannot stall the draw.
TEST_F(ArenaTest, AStuckRandomSourceStillEndsTheDraw) {
    seedLadder();
    Player* player = addPlayer("Climber");
    // Always the low end: a draw that simply repeated until it had five different numbers would
    // never return.
    WorldRandom::setSource([](Engine::Int32 low, Engine::Int32) { return low; });
    place(player, 300);
    const std::vector<Engine::Int32> targets = mArena.refreshTarget(player);
    ASSERT_EQ(5u, targets.size());
    EXPECT_EQ(210, targets.front());
}

TEST_F(ArenaTest, SwitchesMoveOccupantsAndTheirIndexes) {
    seedLadder();
    Player* newcomer = addPlayer("Newcomer");
    // The refusal must come before any change to the ladder, which the next check confirms.
    EXPECT_FALSE(mArena.switchRank(newcomer, 1500)) << "no game database";
    EXPECT_EQ(-1, mArena.getRankByAccount(newcomer->getAccount()));

    // A game database that is not started: the rows are not queued, the ladder changes.
    GameDB db;
    EXPECT_FALSE(mArena.switchRank(newcomer, 2000));
    // The newcomer has no place to give in exchange, so the robot is dropped instead of moved.
    ASSERT_TRUE(mArena.switchRank(newcomer, 1500));
    EXPECT_EQ(1500, mArena.getRankByAccount(newcomer->getAccount()));
    EXPECT_EQ(1500, mArena.getRankByName("Newcomer"));
    EXPECT_EQ(-1, mArena.getRankByName("Bot1500")) << "the robot left the ladder";
    EXPECT_FALSE(mArena.getInfo(1500)->mIsRobot);
    EXPECT_TRUE(mArena.getInfo(1500)->mModified);
    EXPECT_EQ(2000, mArena.getMaxRank());

    Player* climber = addPlayer("Climber");
    // Bot120 gives way to the climber here, so the switch that follows has Bot100 as its only
    // robot to move.
    place(climber, 120);
    ASSERT_TRUE(mArena.switchRank(climber, 100));
    EXPECT_EQ(100, mArena.getRankByAccount(climber->getAccount()));
    EXPECT_EQ(100, mArena.getRankByName("Climber"));
    EXPECT_EQ(120, mArena.getRankByName("Bot100"));
    EXPECT_TRUE(mArena.getInfo(120)->mIsRobot);
    // The entry carries its own rank, which must follow it to the new place.
    EXPECT_EQ(120, mArena.getInfo(120)->mRank);
    EXPECT_STREQ("uuid-Climber", mArena.getInfo(100)->mUUID);

    // Two players swap; each account names its new place only.
    ASSERT_TRUE(mArena.switchRank(newcomer, 100));
    EXPECT_EQ(100, mArena.getRankByAccount(newcomer->getAccount()));
    EXPECT_EQ(1500, mArena.getRankByAccount(climber->getAccount()));
    EXPECT_EQ(1500, mArena.getRankByName("Climber"));
    EXPECT_STREQ("acc-Climber", mArena.getInfo(1500)->mAccount);
}

TEST_F(ArenaTest, StoredPlacesReplaceTheirOccupantsIndexes) {
    seedLadder();
    Player* player = addPlayer("Holder");
    place(player, 7);
    EXPECT_EQ(7, mArena.getRankByAccount(player->getAccount()));
    EXPECT_EQ(7, mArena.getRankByName("Holder"));
    EXPECT_EQ(-1, mArena.getRankByName("Bot7")) << "the robot left the place";
    // Putting the robot back goes through the same call and must clear both of the player's
    // indexes, account and name.
    Arena::Info robot;
    robot.mRank = 7;
    robot.mIsRobot = true;
    copyTextField(robot.mName, sizeof(robot.mName), "Bot7");
    mArena.addPlayer(robot);
    EXPECT_EQ(-1, mArena.getRankByAccount(player->getAccount()));
    EXPECT_EQ(-1, mArena.getRankByName("Holder"));
    EXPECT_EQ(7, mArena.getRankByName("Bot7"));
    // One past the last place and one before the first: both rows must be ignored, without leaving
    // a name in the index.
    for (Engine::Int32 rank : {2000, -1}) {
        Arena::Info outside;
        outside.mRank = rank;
        copyTextField(outside.mName, sizeof(outside.mName), "Outside");
        mArena.addPlayer(outside);
        EXPECT_EQ(-1, mArena.getRankByName("Outside")) << rank;
    }
}

TEST_F(ArenaTest, TiersAndEnergy) {
    // A tier is named by its lowest rank number: 199 still gives 0 and 200 gives 200. A player
    // without a place, -1, counts as the last tier, 7000.
    const struct {
        Engine::Int32 mRank;
        Engine::Int32 mDan;
    } cases[] = {{-1, 7000}, {0, 0},       {199, 0},      {200, 200},   {999, 200},
                 {1000, 1000}, {2999, 1000}, {3000, 3000}, {4999, 3000}, {5000, 5000},
                 {6999, 5000}, {7000, 7000}, {9999, 7000}};
    for (const auto& c : cases) EXPECT_EQ(c.mDan, Arena::getArenaDan(c.mRank)) << c.mRank;
    ASSERT_TRUE(configure(2000, "ArenaWinEnergy = 1\nArenaLoseEnergy = 1\n"));
    Player* player = addPlayer("Fighter", 30);
    // With both settings at 1, a win at level 30 gives twice what a loss does, 78 against 39.
    EXPECT_EQ(78, Arena::getWinEnergy(player));
    EXPECT_EQ(39, Arena::getLoseEnergy(player));
}

TEST_F(ArenaTest, LoginRefreshNeedsTheEnterLevel) {
    // Loads the configuration a second time, replacing the one from SetUp, before the ladder is
    // filled.
    ASSERT_TRUE(configure(2000, "ArenaEnterLevel = 20\n"));
    seedLadder();
    Player* low = addPlayer("Low", 10);
    place(low, 3);
    low->setIcon(6);
    // The overload that takes a player updates a place already held. At level 10 the enter level
    // of 20 blocks it, so the icon 6 must not arrive.
    mArena.addPlayer(low);
    EXPECT_EQ(0, mArena.getInfo(3)->mIcon) << "below the enter level: the stored place stays";
    low->setLevel(25);
    mArena.addPlayer(low);
    EXPECT_EQ(6, mArena.getInfo(3)->mIcon);
    EXPECT_EQ(25, mArena.getInfo(3)->mLevel);
    EXPECT_FALSE(mArena.getInfo(3)->mIsRobot);
    Player* unplaced = addPlayer("Unplaced", 25);
    // A sufficient level alone gives no place; the refresh never adds anyone to the ladder.
    mArena.addPlayer(unplaced);
    EXPECT_EQ(-1, mArena.getRankByAccount(unplaced->getAccount()));
    // The periodic refresh copies live values but does not mark the place.
    low->setIcon(8);
    // Cleared by hand, since earlier steps may have set it; the last check then speaks of update
    // alone.
    mArena.getInfo(3)->mModified = false;
    mArena.update();
    EXPECT_EQ(8, mArena.getInfo(3)->mIcon);
    EXPECT_FALSE(mArena.getInfo(3)->mModified);
}

}  // namespace
