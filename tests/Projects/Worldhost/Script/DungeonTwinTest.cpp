/*
 * Checks the Python object, here called the twin, that stands for a Dungeon in scripts. Dungeons
 * are loaded from a table into mDungeons, the twin is bound to a script name, and values set on
 * one side are read back on the other. Together the tests follow a twin from loading, through a
 * reload of its dungeon, to the dungeon's deletion, and also try a proxy that never had a dungeon.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <string>

#include "Projects/Worldhost/Scenes/DungeonSet.h"
#include "support/ScratchDir.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

class DungeonTwinTest : public ScriptFixture {
protected:
    void SetUp() override { startSample(); }
    void TearDown() override {
        // The dungeons hold Python objects, so they go before the script fixture is torn down, not
        // later when the member is destroyed.
        mDungeons.clearAllDungeons();
        ScriptFixture::TearDown();
    }
    int intOf(const std::string& expression) { return bp::extract<int>(eval(expression)); }
    std::string textOf(const std::string& expression) {
        return bp::extract<std::string>(eval(expression));
    }

    DungeonSet mDungeons;
};

TEST_F(DungeonTwinTest, SampleTableTwinsReadAndWriteTheirDungeon) {
    ASSERT_TRUE(mDungeons.loadDungeons((sampleScriptRoot() + "/../settings/dungeon.txt").c_str()));
    Dungeon* dungeon = mDungeons.getDungeon(10103);
    ASSERT_NE(dungeon, nullptr);
    ASSERT_FALSE(dungeon->getPyObject().is_none());
    bind("d", dungeon->getPyObject());

    EXPECT_TRUE(bp::extract<bool>(eval("d.isValid()"))());
    EXPECT_EQ(intOf("d.getID()"), 10103);
    EXPECT_EQ(textOf("d.getName()"), dungeon->getName());
    EXPECT_EQ(intOf("d.getCount()"), dungeon->getCount());
    EXPECT_EQ(intOf("d.getBattleID()"), dungeon->getBattleID());

    run("d.setName('Keeper' * 20)\n"
        "d.setName(5)\n"
        "d.setBattleID(31)\nd.setLevelLimitation(40)\nd.setPreTask(77)\n"
        "d.setVitalityNeeded(-5)\nd.setRewardMoney(11)\nd.setRewardExperience(12)\n"
        "d.setRewardID(13)\nd.setDungeonType(5)\nd.setDungeonDegree(-7)\nd.setCount(0)\n"
        "d.setMinTime(25)");
    // 'Keeper' * 20 is 120 bytes. Ten whole words make 60 and an eleventh would make 66, so the
    // last 3 bytes are "Kee".
    std::string cut;
    while (cut.size() + 6 <= 63) cut += "Keeper";
    cut += std::string("Keeper").substr(0, 63 - cut.size());
    EXPECT_EQ(dungeon->getName(), cut) << "cut to 63 bytes; a number is not a name";
    EXPECT_EQ(dungeon->getBattleID(), 31);
    EXPECT_EQ(dungeon->getLevelLimitation(), 40);
    EXPECT_EQ(dungeon->getPreTask(), 77);
    // The -5 given for vitality comes back as 0, while the degree further down keeps its -7.
    EXPECT_EQ(dungeon->getVitalityNeeded(), 0);
    EXPECT_EQ(dungeon->getRewardMoney(), 11);
    EXPECT_EQ(dungeon->getRewardExperience(), 12);
    EXPECT_EQ(dungeon->getRewardID(), 13);
    EXPECT_EQ(intOf("d.getDungeonType()"), 5);
    EXPECT_EQ(intOf("d.getDungeonDegree()"), -7);
    EXPECT_EQ(dungeon->getCount(), 0);
    EXPECT_EQ(intOf("d.getMinTime()"), 25);
}

TEST_F(DungeonTwinTest, ReloadKeepsTheTwinOfALiveDungeon) {
    ScratchDir dir;
    // Builds a table of 31 tab-separated columns: the ID 5, the name and 29 zeros. Between the two
    // loads only the dungeon's name differs.
    auto table = [&](const char* name) {
        std::string header = "c0", line = std::string("5\t") + name;
        for (int column = 1; column < 31; ++column) header += "\tc" + std::to_string(column);
        for (int column = 2; column < 31; ++column) line += "\t0";
        return dir.write("dungeon.txt", header + "\n" + line + "\n");
    };
    ASSERT_TRUE(mDungeons.loadDungeons(table("Before").c_str()));
    bind("d", mDungeons.getDungeon(5)->getPyObject());
    // The attribute lives only in the Python object, so it would be lost if the reload made a new
    // twin.
    run("d.mark = 'kept'");
    ASSERT_TRUE(mDungeons.loadDungeons(table("After").c_str()));
    EXPECT_EQ(textOf("d.getName()"), "After");
    EXPECT_EQ(textOf("d.mark"), "kept");
    // Compares object identity, which equality in Python need not prove.
    EXPECT_TRUE(mDungeons.getDungeon(5)->getPyObject().ptr() == eval("d").ptr());

    mDungeons.clearAllDungeons();
    EXPECT_FALSE(bp::extract<bool>(eval("d.isValid()"))()) << "a deleted dungeon unbinds its twin";
}

TEST_F(DungeonTwinTest, UnboundProxyAnswersFallbacksAndIgnoresSetters) {
    run("import MDungeon\n"
        "p = MDungeon.DungeonProxy()\n"
        "p.setName('x')\np.setCount(4)\np.setBattleID(4)\np.setDungeonType(4)");
    EXPECT_FALSE(bp::extract<bool>(eval("p.isValid()"))());
    EXPECT_EQ(textOf("p.getName()"), "");
    // The setters above passed 4, so a value stored in the proxy would show here as 4 instead of 0
    // or -1.
    const std::pair<const char*, int> fallbacks[] = {
        {"getID", 0},
        {"getBattleID", 0},
        {"getLevelLimitation", 0},
        {"getPreTask", -1},
        {"getVitalityNeeded", 0},
        {"getRewardMoney", 0},
        {"getRewardExperience", 0},
        {"getRewardID", -1},
        {"getDungeonType", -1},
        {"getDungeonDegree", -1},
        {"getCount", -1},
        {"getMinTime", -1},
    };
    for (const auto& fallback : fallbacks) {
        EXPECT_EQ(intOf(std::string("p.") + fallback.first + "()"), fallback.second)
            << fallback.first;
    }
}

}  // namespace
