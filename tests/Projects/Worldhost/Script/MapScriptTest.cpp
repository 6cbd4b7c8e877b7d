/*
 * Checks the Python module for maps against the C++ map behind it: expressions run in the script
 * interpreter and their values are compared with what the map itself holds. The fixture loads a
 * map table of one row, adds two players and binds the Python twins of the map and the players
 * under short names, so a test can work from either side. The tests change one side and read the
 * other, then take something away (a reload, a removed player, a cleared map set) and look at what
 * a twin bound earlier answers.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <string>

#include "Projects/Worldhost/Scenes/MapSet.h"
#include "Projects/Worldhost/Scenes/NpcSet.h"
#include "Projects/Worldhost/Social/NameFilter.h"
#include "support/ScratchDir.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

// The sample scripts with a map table of one map (id 7, 20 x 10 tiles) and Alice and Bob in
// the player pool; "m" names the map's twin in the test's namespace.
class MapScriptTest : public ScriptFixture {
protected:
    void SetUp() override {
        startSample();
        // The fields follow the header in writeMaps(): level 12, normal flag 1, 2 players per
        // line, 20 by 10 tiles, start position 50, 60.
        ASSERT_TRUE(mMaps.loadMaps(writeMaps("7\tHarbour\t12\t1\t2\t20\t10\t50\t60").c_str()));
        mMap = mMaps.getMap(7);
        ASSERT_NE(nullptr, mMap);
        mAlice = mPlayers->getPlayer(mPlayers->addBlankPlayer(1, "uuid-a", "account-a", "Alice"));
        mBob = mPlayers->getPlayer(mPlayers->addBlankPlayer(1, "uuid-b", "account-b", "Bob"));
        ASSERT_NE(nullptr, mAlice);
        ASSERT_NE(nullptr, mBob);
        bind("m", mMap->getPyObject());
        bind("alice", mAlice->getPyObject());
        bind("bob", mBob->getPyObject());
    }
    void TearDown() override {
        // The map set is a member and would outlive TearDown(), so it is emptied here, before the
        // base fixture shuts down what its Python objects depend on.
        mMaps.clearAllMaps();
        ScriptFixture::TearDown();
    }

    std::string writeMaps(const std::string& row) {
        return mDir.write("maps.txt", "id\tname\tlevel\tnormal\tline\tw\th\tx\ty\n" + row + "\n");
    }
    // The extraction throws when the value cannot be converted, so a wrong type fails a test just
    // as a wrong value does.
    int intOf(const std::string& expression) { return bp::extract<int>(eval(expression)); }
    bool boolOf(const std::string& expression) { return bp::extract<bool>(eval(expression)); }
    std::string textOf(const std::string& expression) {
        return bp::extract<std::string>(eval(expression));
    }

    ScratchDir mDir;
    NameFilter mFilter;
    NpcSet mNpcs;
    MapSet mMaps;
    Map* mMap = nullptr;
    Player* mAlice = nullptr;
    Player* mBob = nullptr;
};

TEST_F(MapScriptTest, TheTwinReadsAndChangesItsMap) {
    EXPECT_TRUE(boolOf("m.isValid()"));
    EXPECT_EQ(7, intOf("m.getID()"));
    EXPECT_EQ("Harbour", textOf("m.getName()"));
    EXPECT_EQ(12, intOf("m.getLevelLimitation()"));
    EXPECT_TRUE(boolOf("m.isNormalMap()"));
    // Sizes are in tiles in the table and come back as 100 units per tile: 20 gives 2000 and 10
    // gives 1000. The start position is taken as written.
    EXPECT_EQ(2000, intOf("m.getWidth()"));
    EXPECT_EQ(1000, intOf("m.getHeight()"));
    EXPECT_EQ(50, intOf("m.getStartX()"));
    EXPECT_EQ(60, intOf("m.getStartY()"));
    EXPECT_EQ(2, intOf("m.getMaxPlayersPerLine()"));

    run("m.setName('Docks')\nm.setWidth(7)\nm.setHeight(8)\nm.setStartX(3)\nm.setStartY(4)\n"
        "m.setMaxPlayersPerLine(9)\nm.addTalkNpc(31)");
    EXPECT_STREQ("Docks", mMap->getName());
    // The setters take units, not tiles: 7 stays 7 and does not become 700.
    EXPECT_EQ(7, mMap->getWidth());
    EXPECT_EQ(8, mMap->getHeight());
    EXPECT_EQ(3, mMap->getStartX());
    EXPECT_EQ(4, mMap->getStartY());
    EXPECT_EQ(9, mMap->getMaxPlayersPerLine());
    EXPECT_TRUE(mMap->isTalkNpcInMap(31));
    EXPECT_TRUE(boolOf("m.isTalkNpcInMap(31)"));
    EXPECT_FALSE(boolOf("m.isTalkNpcInMap(32)"));

    // A reload reaches the twin bound before it.
    ASSERT_TRUE(mMaps.loadMaps(writeMaps("7\tPier\t0\t0\t2\t30\t10\t0\t0").c_str()));
    EXPECT_EQ("Pier", textOf("m.getName()"));
    EXPECT_EQ(3000, intOf("m.getWidth()"));
    EXPECT_FALSE(boolOf("m.isNormalMap()"));
    // Talk NPCs are no part of the table row, so number 31, added before the reload, is still on
    // the map.
    EXPECT_TRUE(boolOf("m.isTalkNpcInMap(31)"));
}

TEST_F(MapScriptTest, PlayersAreAskedForByTheirTwins) {
    ASSERT_TRUE(mMap->addPlayer(mAlice->getIndex(), 0, 0, 3));
    ASSERT_TRUE(mMap->addPlayer(mBob->getIndex(), 0, 0, 3));
    EXPECT_TRUE(boolOf("m.isPlayerInMap(alice)"));
    EXPECT_EQ(3, intOf("m.getPlayerLine(bob)"));
    // An argument that is no player twin, be it None or the map's own twin, raises nothing and
    // gets the answer for an absent player.
    EXPECT_FALSE(boolOf("m.isPlayerInMap(None)"));
    EXPECT_EQ(-1, intOf("m.getPlayerLine(None)"));
    EXPECT_EQ(-1, intOf("m.getPlayerLine(m)"));
    // The names are sorted in the script, so the test does not depend on the order in which the
    // line lists its players.
    EXPECT_EQ("['Alice', 'Bob']", textOf("repr(sorted(p.getName() for p in m.getLinePlayers(3)))"));
    EXPECT_EQ(0, intOf("len(m.getLinePlayers(4))"));

    // A player gone from the pool leaves the map, and his twin answers -1.
    const Engine::Int32 bobIndex = mBob->getIndex();
    mPlayers->removePlayer(bobIndex);
    EXPECT_FALSE(mMap->isPlayerInMap(bobIndex));
    EXPECT_EQ(1, intOf("len(m.getLinePlayers(3))"));
    EXPECT_EQ(-1, intOf("m.getPlayerLine(bob)"));
}

TEST_F(MapScriptTest, TalkNpcsAreNamedByTheNpcTableOnly) {
    mMap->addTalkNpc(1);
    mMap->addTalkNpc(2);
    // No NPC table is loaded yet, so both ids are listed with an empty name instead of being left
    // out.
    EXPECT_EQ("{1: '', 2: ''}", textOf("repr(dict(sorted(m.getAllTalkNpc().items())))"));
    // The ids were added before this load and still get their names from it, so a name is not
    // fixed when the NPC is added.
    ASSERT_TRUE(mNpcs.loadTalkNpcTable(mDir.write("npc.txt", "id\tname\n1\tSmith\n").c_str()));
    EXPECT_EQ("{1: 'Smith', 2: ''}", textOf("repr(dict(sorted(m.getAllTalkNpc().items())))"));
}

TEST_F(MapScriptTest, AnUnboundTwinAnswersNeutralValues) {
    run("import MMap\nloose = MMap.MapProxy()");
    mMap->addTalkNpc(1);
    // Gives the map a player and a talk NPC first, so the empty answers below come from the lost
    // map and not from a map that had nothing on it.
    ASSERT_TRUE(mMap->addPlayer(mAlice->getIndex(), 0, 0, 1));
    mMaps.clearAllMaps();  // "m" loses its map
    for (const char* twin : {"loose", "m"}) {
        SCOPED_TRACE(twin);
        // Both twins are bound to the same name in turn, so one list of expressions checks a twin
        // that had no map and one that lost its map.
        bind("t", eval(twin));
        EXPECT_FALSE(boolOf("t.isValid()"));
        EXPECT_EQ(-1, intOf("t.getID()"));
        EXPECT_EQ("", textOf("t.getName()"));
        for (const char* zero : {"t.getLevelLimitation()", "t.getWidth()", "t.getHeight()",
                                 "t.getStartX()", "t.getStartY()", "t.getMaxPlayersPerLine()"})
            EXPECT_EQ(0, intOf(zero)) << zero;
        EXPECT_FALSE(boolOf("t.isNormalMap()"));
        EXPECT_FALSE(boolOf("t.isPlayerInMap(alice)"));
        EXPECT_EQ(-1, intOf("t.getPlayerLine(alice)"));
        EXPECT_EQ(0, intOf("len(t.getLinePlayers(1))"));
        EXPECT_FALSE(boolOf("t.isTalkNpcInMap(1)"));
        EXPECT_EQ(0, intOf("len(t.getAllTalkNpc())"));
        // The setters must do nothing without raising; the width read afterwards is still 0.
        run("t.setName('x')\nt.setWidth(1)\nt.setHeight(1)\nt.setStartX(1)\nt.setStartY(1)\n"
            "t.setMaxPlayersPerLine(1)\nt.addTalkNpc(5)");
        EXPECT_EQ(0, intOf("t.getWidth()"));
    }
}

}  // namespace
