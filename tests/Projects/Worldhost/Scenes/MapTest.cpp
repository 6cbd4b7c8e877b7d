/*
 * Checks how a map spreads its players over numbered lines, and how map and talk NPC tables load
 * and reload. The line tests drive a single Map directly with small limits, so that lines fill
 * after one or two players. The table tests write tab-separated files and compare the live objects
 * before and after a load. A map reload updates existing maps and keeps the absent ones, while an
 * NPC reload replaces the whole table; in both, a refused file leaves the loaded entries as they
 * were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Projects/Worldhost/Scenes/Map.h"
#include "Projects/Worldhost/Scenes/MapSet.h"
#include "Projects/Worldhost/Scenes/NpcSet.h"
#include "Projects/Worldhost/Social/NameFilter.h"
#include "support/ScratchDir.h"

namespace {

// The players of a line, sorted.
std::vector<Engine::Int32> linePlayers(const Map& map, Engine::Int32 line) {
    // getLinePlayers appends, so the result starts from an empty list.
    std::vector<Engine::Int32> players;
    map.getLinePlayers(line, players);
    std::sort(players.begin(), players.end());
    return players;
}

// Makes the map 10 x 10 units with room for perLine players a line.
void shape(Map& map, Engine::Int32 perLine) {
    // Set directly, width and height are in position units, so valid coordinates run from 0 to 10.
    // Values from a table file are scaled first.
    map.setWidth(10);
    map.setHeight(10);
    map.setMaxPlayersPerLine(perLine);
}

TEST(MapLines, AutomaticPlacementFillsTheLowestLineWithRoomFirst) {
    Map map(7);
    shape(map, 2);
    ASSERT_TRUE(map.addPlayer(0, 0, 0, Map::kAnyLine));
    ASSERT_TRUE(map.addPlayer(1, 0, 0, Map::kAnyLine));
    ASSERT_TRUE(map.addPlayer(2, 0, 0, Map::kAnyLine));
    EXPECT_EQ(1, map.getPlayerLine(0));
    EXPECT_EQ(1, map.getPlayerLine(1));
    EXPECT_EQ(2, map.getPlayerLine(2));

    // Line 1 stays when emptied and takes the next player; a new line opens only when both
    // are full, and it is line 3.
    ASSERT_TRUE(map.removePlayer(0));
    ASSERT_TRUE(map.removePlayer(1));
    // An emptied line is kept and still counts, which matters because the count decides the number
    // of the next automatic line.
    EXPECT_EQ(2u, map.getAllLines().size());
    EXPECT_TRUE(linePlayers(map, 1).empty());
    ASSERT_TRUE(map.addPlayer(3, 0, 0, Map::kAnyLine));
    EXPECT_EQ(1, map.getPlayerLine(3));
    ASSERT_TRUE(map.addPlayer(4, 0, 0, Map::kAnyLine));
    EXPECT_EQ(1, map.getPlayerLine(4));
    ASSERT_TRUE(map.addPlayer(5, 0, 0, Map::kAnyLine));
    EXPECT_EQ(2, map.getPlayerLine(5));
    ASSERT_TRUE(map.addPlayer(6, 0, 0, Map::kAnyLine));
    EXPECT_EQ(3, map.getPlayerLine(6));
    EXPECT_EQ((std::vector<Engine::Int32>{2, 5}), linePlayers(map, 2));
}

TEST(MapLines, ExplicitLinesAreTakenAsGivenAndNewAutomaticLinesGetAFreeNumber) {
    Map map(7);
    shape(map, 1);
    ASSERT_TRUE(map.addPlayer(0, 0, 0, Map::kAnyLine));
    ASSERT_TRUE(map.addPlayer(1, 0, 0, Map::kAnyLine));
    // Line 5 is created; a full line takes an explicit player beyond its limit.
    ASSERT_TRUE(map.addPlayer(2, 0, 0, 5));
    ASSERT_TRUE(map.addPlayer(3, 0, 0, 1));
    EXPECT_EQ((std::vector<Engine::Int32>{0, 3}), linePlayers(map, 1));
    // Three lines: the fourth made automatically is line 4.
    ASSERT_TRUE(map.addPlayer(4, 0, 0, Map::kAnyLine));
    EXPECT_EQ(4, map.getPlayerLine(4));
    // Four lines (1, 2, 4, 5): 5 is taken, so the next free number above, 6.
    ASSERT_TRUE(map.addPlayer(5, 0, 0, Map::kAnyLine));
    EXPECT_EQ(6, map.getPlayerLine(5));
    // Line 0 and negative lines other than -1 are lines like any other.
    ASSERT_TRUE(map.addPlayer(6, 0, 0, 0));
    ASSERT_TRUE(map.addPlayer(7, 0, 0, -3));
    EXPECT_EQ(0, map.getPlayerLine(6));
    EXPECT_EQ(-3, map.getPlayerLine(7));
    // Seven lines, 1..6 taken except 3: lines + 1 = 8 is free.
    ASSERT_TRUE(map.addPlayer(8, 0, 0, Map::kAnyLine));
    // Number 3 stays unused: the search starts at the line count plus one and only goes up, so it
    // does not fill gaps below.
    EXPECT_EQ(8, map.getPlayerLine(8));
}

TEST(MapLines, APlayerIsOnOneLineOnly) {
    Map map(7);
    shape(map, 10);
    ASSERT_TRUE(map.addPlayer(4, 0, 0, 1));
    ASSERT_TRUE(map.addPlayer(4, 0, 0, 2));
    EXPECT_TRUE(linePlayers(map, 1).empty());
    EXPECT_EQ((std::vector<Engine::Int32>{4}), linePlayers(map, 2));
    EXPECT_EQ(2, map.getPlayerLine(4));
    EXPECT_EQ(1u, map.getAllPlayers().size());

    // The list is appended to, never emptied; an unknown line appends nothing.
    std::vector<Engine::Int32> list{99};
    map.getLinePlayers(2, list);
    // Here -1 is just a line that does not exist. It means "any line" only when a player is
    // placed.
    map.getLinePlayers(-1, list);
    map.getLinePlayers(3, list);
    EXPECT_EQ((std::vector<Engine::Int32>{99, 4}), list);

    EXPECT_FALSE(map.removePlayer(5));
    EXPECT_FALSE(map.removePlayer(-1));
    EXPECT_EQ(2, map.getPlayerLine(4));
    EXPECT_TRUE(map.removePlayer(4));
    EXPECT_FALSE(map.isPlayerInMap(4));
    // A player who is not on the map has line -1, so the result must be checked before it is used
    // as a line number.
    EXPECT_EQ(-1, map.getPlayerLine(4));
    EXPECT_FALSE(map.removePlayer(4));
}

TEST(MapLines, PlacementBoundsAreInclusive) {
    struct Case {
        Engine::Int32 mIndex, mX, mY;
        bool mAccepted;
    };
    // On the 10 x 10 map both 0 and 10 are accepted on each axis, while -1 and 11 are refused. The
    // last case has a valid position but a negative player index.
    const Case cases[] = {
        {1, 0, 0, true},   {1, 10, 10, true}, {1, 11, 0, false}, {1, 0, 11, false},
        {1, -1, 0, false}, {1, 0, -1, false}, {-1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mIndex << " at " << c.mX << "," << c.mY);
        // Each case gets its own map, so a player accepted in one case cannot make isPlayerInMap
        // true in the next.
        Map map(7);
        shape(map, 10);
        EXPECT_EQ(c.mAccepted, map.addPlayer(c.mIndex, c.mX, c.mY, Map::kAnyLine));
        EXPECT_EQ(c.mAccepted, map.isPlayerInMap(c.mIndex));
        // For an accepted case this moves the player to where he already stands. For a refused one
        // he is not on the map, so the move has to fail too.
        EXPECT_EQ(c.mAccepted, map.playerMoveTo(c.mIndex, c.mX, c.mY));
    }
    // A refused placement leaves the player where he was.
    Map map(7);
    shape(map, 10);
    ASSERT_TRUE(map.addPlayer(1, 0, 0, 3));
    EXPECT_FALSE(map.addPlayer(1, 11, 0, 4));
    EXPECT_EQ(3, map.getPlayerLine(1));
}

TEST(MapLines, ClearingResetsTheTableFieldsAndEmptiesTheMap) {
    Map map(7);
    shape(map, 3);
    // A name keeps at most 63 characters; the other 7 of these 70 are cut off.
    map.setName(std::string(70, 'n').c_str());
    EXPECT_EQ(std::string(63, 'n'), map.getName());
    map.addTalkNpc(12);
    // Adding the same NPC again has no effect, so the count below stays 1.
    map.addTalkNpc(12);
    EXPECT_EQ(1u, map.getAllTalkNpc().size());
    ASSERT_TRUE(map.addPlayer(1, 0, 0, Map::kAnyLine));
    map.clear();
    // Clearing also drops the id given to the constructor: 7 becomes 0.
    EXPECT_EQ(0, map.getID());
    EXPECT_STREQ("", map.getName());
    EXPECT_EQ(Map::kDefaultPlayersPerLine, map.getMaxPlayersPerLine());
    EXPECT_EQ(0, map.getWidth());
    EXPECT_TRUE(map.isNormalMap());
    EXPECT_FALSE(map.isTalkNpcInMap(12));
    EXPECT_TRUE(map.getAllPlayers().empty());
    EXPECT_TRUE(map.getAllLines().empty());
}

class MapTable : public ::testing::Test {
protected:
    std::string writeMaps(const std::vector<std::string>& rows) {
        // The header names the nine cells of a row in order; the rows in the tests below follow it
        // by position.
        std::string text = "MapID\tName\tLevel\tNormal\tPerLine\tWidth\tHeight\tX\tY\n";
        for (const std::string& row : rows) text += row + "\n";
        return mDir.write("maps.txt", text);
    }

    ScratchDir mDir;
    MapSet mMaps;
};

TEST_F(MapTable, RowsFillTheMapsWithTheirDefaultsForEmptyCells) {
    // Three kinds of row: all cells filled, cells present but empty, and a row that ends after the
    // name. The last two must give the same defaults.
    ASSERT_TRUE(mMaps.loadMaps(writeMaps({"10000\tTown\t5\t1\t20\t60\t40\t1200\t800",
                                          "10001\t\t\t2\t\t\t\t\t", "10002\tShort"})
                                   .c_str()));
    ASSERT_EQ(&mMaps, MapSet::getInstance());
    Map* town = mMaps.getMap(10000);
    ASSERT_NE(nullptr, town);
    EXPECT_STREQ("Town", town->getName());
    EXPECT_EQ(5, town->getLevelLimitation());
    EXPECT_TRUE(town->isNormalMap());
    EXPECT_EQ(20, town->getMaxPlayersPerLine());
    // Width and height are stored as 100 times the cell, so 60 becomes 6000. The start position is
    // taken unscaled: 1200 stays 1200.
    EXPECT_EQ(6000, town->getWidth());
    EXPECT_EQ(4000, town->getHeight());
    EXPECT_EQ(1200, town->getStartX());
    EXPECT_EQ(800, town->getStartY());
    for (Engine::Int32 id : {10001, 10002}) {
        SCOPED_TRACE(id);
        Map* blank = mMaps.getMap(id);
        ASSERT_NE(nullptr, blank);
        // Map 10001 has "2" in the Normal cell and 10002 has no such cell; neither makes a normal
        // map.
        EXPECT_FALSE(blank->isNormalMap());
        EXPECT_EQ(0, blank->getLevelLimitation());
        EXPECT_EQ(100, blank->getMaxPlayersPerLine());
        EXPECT_EQ(300000, blank->getWidth());
        EXPECT_EQ(300000, blank->getHeight());
        EXPECT_EQ(0, blank->getStartX());
    }
    EXPECT_EQ(nullptr, mMaps.getMap(10003));
    EXPECT_EQ(3u, mMaps.getAllMaps().size());
}

TEST_F(MapTable, AReloadUpdatesLiveMapsInPlace) {
    ASSERT_TRUE(mMaps.loadMaps(writeMaps({"1\tOld\t0\t1\t2\t10\t10\t0\t0"}).c_str()));
    Map* live = mMaps.getMap(1);
    // The player and the talk NPC do not come from the map file, so they show whether a reload
    // keeps the running state of a map.
    ASSERT_TRUE(live->addPlayer(3, 0, 0, 4));
    live->addTalkNpc(9);

    ASSERT_TRUE(mMaps.loadMaps(
        writeMaps({"1\tNew\t7\t0\t5\t20\t30\t100\t200", "2\tSecond\t0\t1\t2\t10\t10\t0\t0"})
            .c_str()));
    // The same object must survive, since other code may hold the pointer. Only the fields read
    // from the table change.
    EXPECT_EQ(live, mMaps.getMap(1));
    EXPECT_STREQ("New", live->getName());
    EXPECT_EQ(7, live->getLevelLimitation());
    EXPECT_FALSE(live->isNormalMap());
    EXPECT_EQ(5, live->getMaxPlayersPerLine());
    EXPECT_EQ(2000, live->getWidth());
    EXPECT_EQ(3000, live->getHeight());
    EXPECT_EQ(100, live->getStartX());
    EXPECT_EQ(200, live->getStartY());
    EXPECT_EQ(4, live->getPlayerLine(3));
    EXPECT_TRUE(live->isTalkNpcInMap(9));
    ASSERT_NE(nullptr, mMaps.getMap(2));

    // A map the file no longer names stays.
    ASSERT_TRUE(mMaps.loadMaps(writeMaps({"2\tSecond\t0\t1\t2\t10\t10\t0\t0"}).c_str()));
    EXPECT_EQ(live, mMaps.getMap(1));
}

TEST_F(MapTable, ARefusedFileLeavesTheLiveMapsAlone) {
    ASSERT_TRUE(mMaps.loadMaps(writeMaps({"1\tOld\t0\t1\t2\t10\t10\t0\t0"}).c_str()));
    // The first file changes map 1 between the two rows with id 7, so a row applied too early
    // would show as "Changed". In the others, 30000000 x 100 = 3000000000 does not fit in 32
    // signed bits, and neither does its negative.
    const std::vector<std::vector<std::string>> refused = {
        {"7\tA", "1\tChanged", "7\tB"},            // id 7 twice
        {"8\tHuge\t0\t1\t2\t30000000\t10\t0\t0"},  // width beyond position units
        {"8\tHuge\t0\t1\t2\t10\t-30000000\t0\t0"},
    };
    for (const auto& rows : refused) {
        SCOPED_TRACE(rows.front());
        EXPECT_FALSE(mMaps.loadMaps(writeMaps(rows).c_str()));
        // Still one map: neither 7 nor 8 was added, not even from the rows before the bad one.
        EXPECT_EQ(1u, mMaps.getAllMaps().size());
        EXPECT_STREQ("Old", mMaps.getMap(1)->getName());
    }
    EXPECT_FALSE(mMaps.loadMaps(mDir.file("missing.txt").c_str()));
    mMaps.clearAllMaps();
    EXPECT_TRUE(mMaps.getAllMaps().empty());
}

TEST(TalkNpcTable, NamesLoadWholeOrNotAtAllAndBecomeRefusedCharacterNames) {
    ScratchDir dir;
    NameFilter filter;
    NpcSet npcs;
    ASSERT_EQ(&npcs, NpcSet::getInstance());
    EXPECT_FALSE(npcs.isValid(1));
    EXPECT_STREQ("", npcs.getNpcName(1));

    // The row "3" has no name cell. The NPC is still valid and has an empty name.
    ASSERT_TRUE(
        npcs.loadTalkNpcTable(dir.write("npc.txt", "id\tname\n1\tSmith\n2\tTailor\n3\n").c_str()));
    EXPECT_TRUE(npcs.isValid(1));
    EXPECT_STREQ("Tailor", npcs.getNpcName(2));
    EXPECT_TRUE(npcs.isValid(3));
    EXPECT_STREQ("", npcs.getNpcName(3));
    // check() returns true for a name that is refused. The whole name has to match here, so
    // "Smithy" passes although it begins with "Smith".
    EXPECT_TRUE(filter.check("Smith"));
    EXPECT_FALSE(filter.check("Smithy"));

    // A repeated id changes nothing, but names read before it stay refused.
    EXPECT_FALSE(
        npcs.loadTalkNpcTable(dir.write("twice.txt", "id\tname\n4\tBaker\n4\tMiller\n").c_str()));
    EXPECT_FALSE(npcs.isValid(4));
    EXPECT_TRUE(npcs.isValid(1));
    EXPECT_TRUE(filter.check("Baker"));
    // Reading stops at the repeated id, so the name on that row never reaches the filter.
    EXPECT_FALSE(filter.check("Miller"));
    EXPECT_FALSE(npcs.loadTalkNpcTable(dir.file("missing.txt").c_str()));

    // A new table replaces the old one.
    ASSERT_TRUE(npcs.loadTalkNpcTable(dir.write("new.txt", "id\tname\n5\tCook\n").c_str()));
    // Unlike maps, NPCs missing from the new table are gone after the load.
    EXPECT_FALSE(npcs.isValid(1));
    EXPECT_STREQ("Cook", npcs.getNpcName(5));
    npcs.clearAllTalkNpc();
    EXPECT_FALSE(npcs.isValid(5));
}

}  // namespace
