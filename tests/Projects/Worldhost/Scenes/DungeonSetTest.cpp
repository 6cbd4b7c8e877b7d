/*
 * Checks the dungeon table loader and the Dungeon records it fills, by writing small tab-separated
 * files and reading the results back. The row helpers build the table text, and the fixture's
 * load() writes it, loads it and keeps the printed log for tests that look for a message. Several
 * tests load twice on one set, because what a reload does to dungeons already handed out matters
 * as much as a first load. Lookups by id, the full id list and the list by battle are compared
 * after each change, since they must agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Projects/Worldhost/Scenes/DungeonSet.h"
#include "support/ScratchDir.h"

namespace {

// The highest column the tests fill is 30, so a full row needs 31 cells, numbered 0 to 30.
constexpr int kColumns = 31;

// One table row of kColumns cells, "0" unless given; cells given as "" stay empty.
std::string row(const std::vector<std::pair<int, std::string>>& cells) {
    // Cell positions are used as indexes without a check, so they must stay within 0 to kColumns -
    // 1.
    std::vector<std::string> line(kColumns, "0");
    for (const auto& cell : cells) line[cell.first] = cell.second;
    std::string text;
    // The tab goes before each cell but the first, so an empty last cell still leaves its tab and
    // the row keeps 31 cells.
    for (int column = 0; column < kColumns; ++column) text += (column ? "\t" : "") + line[column];
    return text;
}

// Builds the smallest useful row: only the id and the battle (column 19) are set, and every other
// cell is "0" rather than empty.
std::string idRow(int id, int battle) {
    return row({{0, std::to_string(id)}, {19, std::to_string(battle)}});
}

// Takes a copy, so the caller's list keeps its order. It is used where several ids are expected
// and their order is not part of what is tested.
std::vector<int> sorted(std::vector<int> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

class DungeonSetTest : public ::testing::Test {
protected:
    // Writes the table and loads it; the log lines land in mLog.
    bool load(const std::vector<std::string>& rows) {
        std::string text;
        // Builds the header line "c0" to "c30". The names carry no meaning, which fits a loader
        // that goes by position.
        for (int column = 0; column < kColumns; ++column)
            text += (column ? "\tc" : "c") + std::to_string(column);
        text += "\n";
        for (const std::string& line : rows) text += line + "\n";
        // The file name is the same on each call, so a second load() in a test acts as a reload of
        // a changed table.
        const std::string path = mDir.write("dungeon.txt", text);
        // googletest allows one stdout capture at a time, so this one has to end before load()
        // returns.
        testing::internal::CaptureStdout();
        const bool loaded = mDungeons.loadDungeons(path.c_str());
        mLog = testing::internal::GetCapturedStdout();
        return loaded;
    }

    ScratchDir mDir;
    DungeonSet mDungeons;
    std::string mLog;
};

TEST_F(DungeonSetTest, ReadsItsColumnsByPositionWithDefaultsForEmptyCells) {
    // 70 characters are more than a name keeps; the check below expects the first 63.
    const std::string longName(70, 'n');
    ASSERT_TRUE(load({
        row({{0, "10101"},
             {1, "Gate"},
             {8, "1"},
             {9, "12"},
             {10, "900"},
             {14, "2"},
             {19, "7"},
             {21, "3"},
             {22, "150"},
             {23, "250"},
             {24, "4001"},
             {25, "6"},
             {30, "45"},
             // Columns the server does not read may hold anything.
             {2, "x"},
             {7, "99"},
             {20, "88"},
             {29, "77"}}),
        row({{0, "10102"}, {1, longName}, {8, "5"}, {14, ""}, {21, ""}, {25, "-4"}, {30, ""}}),
    }));
    // The set under test is the one other code reaches through getInstance().
    EXPECT_EQ(mDungeons.getInstance(), &mDungeons);

    Dungeon* full = mDungeons.getDungeon(10101);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->getID(), 10101);
    EXPECT_STREQ(full->getName(), "Gate");
    EXPECT_EQ(full->getDungeonType(), Dungeon::DT_Elite);
    EXPECT_EQ(full->getLevelLimitation(), 12);
    EXPECT_EQ(full->getPreTask(), 900);
    EXPECT_EQ(full->getDungeonDegree(), Dungeon::DD_Epic);
    EXPECT_EQ(full->getBattleID(), 7);
    EXPECT_EQ(full->getCount(), 3);
    EXPECT_EQ(full->getRewardExperience(), 150);
    EXPECT_EQ(full->getRewardMoney(), 250);
    EXPECT_EQ(full->getRewardID(), 4001);
    EXPECT_EQ(full->getVitalityNeeded(), 6);
    EXPECT_EQ(full->getMinTime(), 45);

    Dungeon* sparse = mDungeons.getDungeon(10102);
    ASSERT_NE(sparse, nullptr);
    EXPECT_EQ(std::string(sparse->getName()), longName.substr(0, 63));
    EXPECT_EQ(sparse->getDungeonType(), 5) << "stored without a range check";
    // The degree cell was empty, which reads as DD_Normal, whereas a Dungeon that was never loaded
    // holds DD_Unknown.
    EXPECT_EQ(sparse->getDungeonDegree(), Dungeon::DD_Normal);
    EXPECT_EQ(sparse->getCount(), 0) << "an empty count cell means no daily limit";
    EXPECT_EQ(sparse->getVitalityNeeded(), 0) << "a negative cost is stored as 0";
    EXPECT_EQ(sparse->getMinTime(), 0);

    EXPECT_EQ(mDungeons.getDungeon(10103), nullptr);
    EXPECT_EQ(sorted(mDungeons.getDungeonList()), (std::vector<int>{10101, 10102}));
}

// These are the values before any row is applied. They differ from those of an empty cell: the
// count starts at 1 here, but an empty count cell gives 0.
TEST_F(DungeonSetTest, NewDungeonHoldsItsOwnDefaultsAndRefusesNegativeCost) {
    Dungeon dungeon;
    EXPECT_EQ(dungeon.getID(), -1);
    EXPECT_STREQ(dungeon.getName(), "");
    EXPECT_EQ(dungeon.getCount(), 1);
    EXPECT_EQ(dungeon.getDungeonType(), Dungeon::DT_Unknown);
    EXPECT_EQ(dungeon.getDungeonDegree(), Dungeon::DD_Unknown);
    dungeon.setVitalityNeeded(-3);
    EXPECT_EQ(dungeon.getVitalityNeeded(), 0);
    dungeon.setVitalityNeeded(8);
    EXPECT_EQ(dungeon.getVitalityNeeded(), 8);
}

TEST_F(DungeonSetTest, IndexesDungeonsByBattle) {
    ASSERT_TRUE(load({idRow(1, 7), idRow(2, 7), idRow(3, 8)}));
    EXPECT_EQ(sorted(mDungeons.getDungeonListByBattle(7)), (std::vector<int>{1, 2}));
    EXPECT_EQ(mDungeons.getDungeonListByBattle(8), (std::vector<int>{3}));
    EXPECT_TRUE(mDungeons.getDungeonListByBattle(9).empty());
}

TEST_F(DungeonSetTest, RepeatedIdFailsTheWholeLoadAndLeavesTheLiveTable) {
    ASSERT_TRUE(load({idRow(1, 7)}));
    Dungeon* live = mDungeons.getDungeon(1);

    // Id 2 comes before the repeated 10101 and id 1 after it, both with battle 9. If rows were
    // applied as they are read, one of them would show up in the checks below.
    EXPECT_FALSE(load({idRow(2, 9), idRow(10101, 7), row({{0, "10101"}, {19, "8"}}), idRow(1, 9)}));
    EXPECT_NE(mLog.find("Dungeon id 10101 already exists."), std::string::npos) << mLog;
    EXPECT_EQ(mDungeons.getDungeonList(), (std::vector<int>{1}));
    // The pointer taken before the failed load must still be the live object, with its old battle
    // 7.
    EXPECT_EQ(mDungeons.getDungeon(1), live);
    EXPECT_EQ(live->getBattleID(), 7);
    EXPECT_TRUE(mDungeons.getDungeonListByBattle(9).empty());
}

// Captures the output itself because load() would first write the file that has to be absent.
TEST_F(DungeonSetTest, MissingFileFailsWithItsPath) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mDungeons.loadDungeons(mDir.file("none.txt").c_str()));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Load " + mDir.file("none.txt") + " failed."), std::string::npos) << log;
    EXPECT_TRUE(mDungeons.getDungeonList().empty());
}

TEST_F(DungeonSetTest, ReloadUpdatesLiveDungeonsInPlaceAndRebuildsTheBattleIndex) {
    ASSERT_TRUE(load({idRow(1, 7), idRow(2, 7), row({{0, "3"}, {1, "Old"}, {19, "8"}})}));
    Dungeon* live = mDungeons.getDungeon(3);

    // Compared with the first table, id 2 is gone, id 3 moves from battle 8 to 7 with a new name
    // and cost, and id 4 is new.
    ASSERT_TRUE(
        load({idRow(1, 7), row({{0, "3"}, {1, "New"}, {19, "7"}, {25, "9"}}), idRow(4, 8)}));
    EXPECT_EQ(mDungeons.getDungeon(3), live) << "a live dungeon keeps its object (and twin)";
    EXPECT_STREQ(live->getName(), "New");
    EXPECT_EQ(live->getVitalityNeeded(), 9);
    EXPECT_NE(mDungeons.getDungeon(2), nullptr) << "ids absent from the file stay";
    EXPECT_EQ(sorted(mDungeons.getDungeonList()), (std::vector<int>{1, 2, 3, 4}));
    // Id 2 is still listed though the second file lacks it, so the index covers all live dungeons
    // and not just the rows last read.
    EXPECT_EQ(sorted(mDungeons.getDungeonListByBattle(7)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(mDungeons.getDungeonListByBattle(8), (std::vector<int>{4}))
        << "a dungeon that moved battle is listed under its new battle only";

    // Clearing has to empty the battle index together with the table, or the index would list ids
    // that no longer resolve.
    mDungeons.clearAllDungeons();
    EXPECT_TRUE(mDungeons.getDungeonList().empty());
    EXPECT_TRUE(mDungeons.getDungeonListByBattle(7).empty());
}

}  // namespace
