// Arena places in a real game database: switches and takeovers are stored and come back at
// the next start.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Engine/ConfigFile.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Scenes/Arena.h"
#include "Projects/Worldhost/Worldhost.h"
#include "support/PrivateGameDatabase.h"
#include "support/ScratchDir.h"

namespace {

// The config file and the robot list are both built from this number, so each place from 0 to 199
// has a robot to hold it.
constexpr Engine::Int32 kMaxRank = 200;

class ArenaDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A database that cannot be had in this environment skips the test; an error while
        // creating it fails the test.
        if (!mDatabase.create()) {
            if (mDatabase.skipped()) GTEST_SKIP() << mDatabase.error();
            FAIL() << mDatabase.error();
        }
        // The first line is a heading, not a robot. Bot0 follows it and lands on place 0, so the
        // number in a robot's name is its starting place, which the tests below rely on.
        std::string names = "Name\n";
        for (Engine::Int32 i = 0; i < kMaxRank; ++i) names += "Bot" + std::to_string(i) + "\n";
        mRobots = mDir.write("namerobot.txt", names);
        mConfig = mDir.write("wh.config", "[Game]\nMaxRank = " + std::to_string(kMaxRank) + "\n");
        ASSERT_NO_FATAL_FAILURE(startWorld());
    }

    void TearDown() override { stopWorld(); }

    // A world server's ladder on the stored places, as the start-up builds it.
    void startWorld() {
        // Each start builds a new world and a new GameDB, so whatever the ladder shows after a
        // restart can only come from the config, the robot list or the database.
        mWorld.reset(new Worldhost());
        mDB.reset(new GameDB());
        const auto& server = mDatabase.server();
        ASSERT_TRUE(mDB->startup(1, 2, server.host.c_str(), server.user.c_str(),
                                 server.password.c_str(), mDatabase.name().c_str(), server.port));
        Engine::ConfigFile cfg;
        ASSERT_TRUE(cfg.load(mConfig.c_str()));
        ASSERT_TRUE(arena().loadArenaCfg(cfg));
        ASSERT_TRUE(arena().loadRobots(mRobots.c_str()));
        // The ladder is first filled with robots, and the stored places are laid over it
        // afterwards.
        ASSERT_TRUE(arena().initData());
        ASSERT_TRUE(PlayerSet::getInstance()->initPlayers(8));
        // The flag is raised before the load is requested; otherwise the wait below could see it
        // down and return before any row had arrived.
        arena().setLoading(true);
        ASSERT_TRUE(mDB->loadAllArenaData());
        ASSERT_TRUE(waitFor([&] { return !arena().isLoading(); }));
    }

    void stopWorld() {
        // The database goes first, while the world its answers are for still exists. The null
        // check and the resets let this run after a skipped SetUp and again in TearDown after a
        // test has stopped the world itself.
        if (mDB) mDB->shutdown();
        mDB.reset();
        mWorld.reset();
    }

    Arena& arena() { return *Arena::getInstance(); }

    Player* addPlayer(const char* name) {
        PlayerSet* players = PlayerSet::getInstance();
        const std::string uuid = std::string("uuid-") + name;
        const std::string account = std::string("acc-") + name;
        Player* player =
            players->getPlayer(players->addBlankPlayer(1, uuid.c_str(), account.c_str(), name));
        EXPECT_NE(player, nullptr);
        if (player != nullptr) player->setLevel(30);
        return player;
    }

    // Counts matching rows, so 1 means stored exactly once and 0 not yet written. The column rank
    // is in backquotes because RANK is a reserved word in MySQL 8.
    Engine::Int64 rowsNamed(const std::string& name, Engine::Int32 rank) {
        return mDatabase.number("select count(*) from ArenaInfo where serverID = 1 and name = '" +
                                name + "' and `rank` = " + std::to_string(rank));
    }

    // Answers from the database are only handled inside update(), so waiting without it would
    // never see loading end. The condition is tested once more after the deadline, so a late
    // success still counts.
    template <typename Done>
    bool waitFor(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            mDB->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    ScratchDir mDir;
    std::string mRobots;
    std::string mConfig;
    PrivateGameDatabase mDatabase;
    std::unique_ptr<Worldhost> mWorld;
    std::unique_ptr<GameDB> mDB;
};

// A newcomer takes place 150 and then swaps with the robot at 20; one swap of the stored
// rows writes both places, and a restart reads the ladder back with its indexes.
TEST_F(ArenaDBTest, TakeoversAndSwitchesSurviveARestart) {
    Player* newcomer = addPlayer("Newcomer");
    // The newcomer holds no place yet, so this is a takeover: Bot150 drops off the ladder and a
    // single row is written.
    ASSERT_TRUE(arena().switchRank(newcomer, 150));
    ASSERT_TRUE(waitFor([&] { return rowsNamed("Newcomer", 150) == 1; }));
    // Now both sides hold places and trade them: the newcomer goes from 150 to 20 and Bot20 from
    // 20 to 150.
    ASSERT_TRUE(arena().switchRank(newcomer, 20));
    ASSERT_TRUE(waitFor([&] { return rowsNamed("Newcomer", 20) == 1; }));
    EXPECT_EQ(1, rowsNamed("Bot20", 150)) << "the robot's row moved in the same write";
    // Only places that changed hands are stored, here 20 and 150; the other 198 have no row and
    // are filled from the robot list at each start.
    EXPECT_EQ(2, mDatabase.number("select count(*) from ArenaInfo where serverID = 1"));

    stopWorld();
    ASSERT_NO_FATAL_FAILURE(startWorld());
    EXPECT_EQ(20, arena().getRankByAccount("acc-Newcomer"));
    EXPECT_EQ(20, arena().getRankByName("Newcomer"));
    EXPECT_EQ(150, arena().getRankByName("Bot20"));
    EXPECT_EQ(-1, arena().getRankByName("Bot150")) << "the robot that left the ladder";
    const Arena::Info* place = arena().getInfo(20);
    ASSERT_NE(place, nullptr);
    EXPECT_FALSE(place->mIsRobot);
    EXPECT_STREQ("uuid-Newcomer", place->mUUID);
    EXPECT_EQ(30, place->mLevel);
}

// The switch procedure writes both places or neither.
TEST_F(ArenaDBTest, ASwitchThatFailsHalfWayWritesNothing) {
    // Puts A on place 5 and B on place 6 as the state to be kept. The next call tries to swap
    // them, with NULL as the level of A.
    ASSERT_TRUE(mDatabase.execute("call switchArenaRank(1, 5, 'u', 'a', 'A', 0, 1, 1, 1, 0, "
                                  "6, 'v', 'b', 'B', 0, 1, 1, 1, 0)"));
    EXPECT_EQ(1, rowsNamed("A", 5));
    EXPECT_EQ(1, rowsNamed("B", 6));
    // A missing level fails the second write; the first is rolled back.
    EXPECT_FALSE(mDatabase.execute("call switchArenaRank(1, 5, 'v', 'b', 'B', 0, 1, 1, 1, 0, "
                                   "6, 'u', 'a', 'A', 0, NULL, 1, 1, 0)"));
    // Had the first write stayed, B would now be on place 5.
    EXPECT_EQ(1, rowsNamed("A", 5));
    EXPECT_EQ(1, rowsNamed("B", 6));
}

}  // namespace
