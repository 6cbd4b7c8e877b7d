// The arena's reward bands and the daily reward that the minute event hands to the scripts.

#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <ctime>
#include <string>

#include "Engine/ConfigFile.h"
#include "Projects/Worldhost/Scenes/Arena.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/ScratchDir.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

constexpr Engine::UInt64 kFramesPerMinute = 3000;
// SetUp writes this into the configuration and the payment test sets the server minute from it, so
// the test and the arena agree on one value.
constexpr Engine::Int32 kRewardMinute = 1260;
constexpr Engine::Int32 kMaxRank = 6;

class ArenaRewardTest : public ScriptFixture {
protected:
    void SetUp() override {
        startSample();
        // With mNow behind the wall clock, results do not depend on the day or hour at which the
        // test runs.
        mApp.setWallClock([this] { return mNow; });
        Engine::ConfigFile cfg;
        ASSERT_TRUE(
            cfg.load(mDir.write("wh.config",
                                "[Game]\nMaxRank = " + std::to_string(kMaxRank) +
                                    "\nArenaRewardMinute = " + std::to_string(kRewardMinute) + "\n")
                         .c_str()));
        ASSERT_TRUE(arena().loadArenaCfg(cfg));
        ASSERT_TRUE(arena().initData());
    }

    Arena& arena() { return mProbe.arena(); }

    // Loads bands from rows "first last money gold itemType itemID itemNum rate".
    bool loadBands(const std::string& rows) {
        return arena().loadRewards(
            mDir.write(
                    "arenareward.txt",
                    "RankFrom\tRankTo\tMoney\tGoldMoney\tItemType\tItemID\tItemNum\tRate\n" + rows)
                .c_str());
    }

    // Ranks here count from 0, while the rows given to loadBands count from 1: seat 1 belongs to a
    // row that starts at 2.
    void seat(Engine::Int32 rank, const char* name, bool robot) {
        Arena::Info info;
        info.mValid = true;
        info.mIsRobot = robot;
        info.mRank = rank;
        copyTextField(info.mName, sizeof(info.mName), name);
        arena().addPlayer(info);
    }

    // The reward lists the scripts were handed, in order.
    std::string rewardCalls() {
        bind("maintask", PythonEngine::getSingleton(PythonEngine::SS_MainTask));
        // Each recorded call starts with the method's name, followed by its arguments, so c[1] is
        // the reward list. The text is Python's own rendering, which is "[]" when no such call was
        // made.
        return bp::extract<std::string>(
            bp::str(eval("[c[1] for c in maintask.calls if c[0] == 'processArenaReward']")));
    }

    Worldhost mApp;
    // Takes a reference to mApp, so it must stay declared after it: members are built in order of
    // declaration.
    WorldhostProbe mProbe{mApp};
    ScratchDir mDir;
    std::time_t mNow = 1443700800;  // a fixed day, away from midnight in any time zone
};

// The file counts ranks from 1 and getReward from 0. The row 2 to 3 starts at 1 and serves 1 and
// 2, the row 4 to 7 starts at 3 and serves 3 and 4, and the row 6 to 6 serves 5. A refused row
// does not claim its start, so 6 to 6 is accepted after 6 to 8 was turned down.
TEST_F(ArenaRewardTest, ARankTakesTheBandWithTheLargestStartNotAboveIt) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(
        loadBands("2\t3\t20\t2\t1\t100\t1\t5\n"
                  "4\t7\t40\t4\t-1\t-1\t0\t0\n"  // ends one past the last rank
                  "2\t2\t99\t99\t1\t1\t1\t1\n"   // a repeated start
                  "3\t2\t99\t99\t1\t1\t1\t1\n"   // last before first
                  "0\t1\t99\t99\t1\t1\t1\t1\n"   // rank 0 counted from 1 is -1
                  "6\t8\t99\t99\t1\t1\t1\t1\n"   // past MaxRank
                  "6\t6\t60\n"));                // missing cells take their defaults
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("Loading Arena Reward error..rank 2 repeated")) << log;
    // The newline ends the search text so that only the plain form of the message matches, not the
    // one that goes on with "repeated".
    EXPECT_NE(std::string::npos, log.find("Loading Arena Reward error..rank 3\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Loading Arena Reward error..rank 0\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Loading Arena Reward error..rank 6\n")) << log;

    struct Case {
        Engine::Int32 mRank;
        Engine::Int32 mMoney;  // -1: no reward
    };
    const Case cases[] = {{-1, -1}, {0, -1}, {1, 20}, {2, 20},
                          {3, 40},  {4, 40}, {5, 60}, {kMaxRank, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mRank);
        const Arena::Reward* reward = arena().getReward(c.mRank);
        if (c.mMoney < 0) {
            EXPECT_EQ(nullptr, reward);
            continue;
        }
        ASSERT_NE(nullptr, reward);
        EXPECT_EQ(c.mMoney, reward->mMoney);
    }
    const Arena::Reward* first = arena().getReward(1);
    EXPECT_EQ(2, first->mGoldMoney);
    EXPECT_EQ(1, first->mItemType);
    EXPECT_EQ(100, first->mItemID);
    EXPECT_EQ(1, first->mItemNum);
    EXPECT_EQ(5, first->mRate);
    const Arena::Reward* last = arena().getReward(5);
    EXPECT_EQ(0, last->mGoldMoney);
    EXPECT_EQ(-1, last->mItemType);
    EXPECT_EQ(-1, last->mItemID);
    EXPECT_EQ(0, last->mItemNum);

    // An unreadable file keeps the bands.
    EXPECT_FALSE(arena().loadRewards(mDir.file("missing.txt").c_str()));
    EXPECT_NE(nullptr, arena().getReward(1));
}

// Carol has no band and the robot is passed over. Bob at 3 and Dan at 5 both get the band that
// starts at 2, although its row ends at 4. In each list the gold comes before the money, the
// reverse of the file's columns: 10, 100 for Alice.
TEST_F(ArenaRewardTest, TheScriptsPayTheRankedPlayersAtTheRewardMinuteOnly) {
    // Rank 0 lies before the first band; a band reaches up to the next band's start.
    ASSERT_TRUE(
        loadBands("2\t2\t100\t10\t1\t10000001\t2\t0\n"
                  "3\t4\t50\t5\t5\t50000001\t1\t0\n"));
    seat(0, "Carol", false);
    seat(1, "Alice", false);
    seat(2, "robot-1", true);
    seat(3, "Bob", false);
    seat(5, "Dan", false);  // rank 4 holds nobody

    // Each run below moves the server minute on by one: from 1258 to 1259, then to 1260, where the
    // payment falls due, then to 1261, which the last line checks.
    mProbe.setServerMinute(kRewardMinute - 2);
    mProbe.runTimeEvents(kFramesPerMinute, 60000);
    EXPECT_EQ("[]", rewardCalls()) << "one minute before";
    mProbe.runTimeEvents(2 * kFramesPerMinute, 120000);
    const std::string paid =
        "[[['Alice', 1, 10, 100, 1, 10000001, 2], ['Bob', 3, 5, 50, 5, 50000001, 1], "
        "['Dan', 5, 5, 50, 5, 50000001, 1]]]";
    EXPECT_EQ(paid, rewardCalls());
    mProbe.runTimeEvents(3 * kFramesPerMinute, 180000);
    EXPECT_EQ(paid, rewardCalls()) << "one minute after";
    EXPECT_EQ(static_cast<Engine::UInt64>(kRewardMinute + 1), mProbe.serverMinute());
}

}  // namespace
