/*
 * Runs GameDB's start-up loads against a private database and checks what arrives in memory. A
 * test seeds rows through the saving procedures, starts the GameDB, sets the receiver's loading
 * flag, requests a load and then pumps update() through waitFor() until that flag clears. The
 * accounts load has no receiver flag to set; GameDB itself reports it finished. The receivers are
 * singletons reached through getInstance(), so the fixture builds a new Worldhost before each test
 * and releases it afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Scenes/Arena.h"
#include "Projects/Worldhost/Social/FriendManager.h"
#include "Projects/Worldhost/Social/GuildManager.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "Projects/Worldhost/Worldhost.h"
#include "support/PrivateGameDatabase.h"

namespace {

// The world server's start-up loads against rows written by the saving procedures; the
// world server's own arena and friend manager receive them.
class StartupLoadsTest : public ::testing::Test {
protected:
    // An environment that names no server skips the test, while a server that cannot be used fails
    // it. Both macros return from here, so mWorld and mDB are still null when TearDown() runs.
    void SetUp() override {
        if (!mDatabase.create()) {
            if (mDatabase.skipped()) GTEST_SKIP() << mDatabase.error();
            FAIL() << mDatabase.error();
        }
        mWorld.reset(new Worldhost());
        mDB.reset(new GameDB());
    }

    // GoogleTest calls this even after a skipped or failed SetUp(), hence the null check. The
    // GameDB is shut down and destroyed before the world whose objects its loads fill.
    void TearDown() override {
        if (mDB) mDB->shutdown();
        mDB.reset();
        mWorld.reset();
    }

    // Kept out of SetUp() so that a test can seed rows first, or try a load before the start. The
    // default server 1 is the one whose seeded rows the tests expect back.
    bool start(Engine::Int32 serverID = 1) {
        const auto& server = mDatabase.server();
        return mDB->startup(serverID, 2, server.host.c_str(), server.user.c_str(),
                            server.password.c_str(), mDatabase.name().c_str(), server.port);
    }

    void seed(const char* sql) { ASSERT_TRUE(mDatabase.execute(sql)) << sql; }

    // Builds one savePlayerData call. The texts are placed between the quotes as given, so they
    // must contain no quote themselves, and the whole statement has to fit in 511 characters. The
    // fixed 'G' is the guild name that FriendsRoundTrip reads back.
    static std::string player(const char* uuid, int serverID, int oldServerID, const char* account,
                              const char* name, int icon, int level, int vip) {
        char sql[512];
        std::snprintf(sql, sizeof(sql),
                      "call savePlayerData('%s', %d, %d, '%s', '%s', 'G', 0, %d, 0, 0, 0, %d, %d, "
                      "10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', 'x')",
                      uuid, serverID, oldServerID, account, name, icon, level, vip);
        return sql;
    }

    // Delivers results until done() holds; bounded.
    template <typename Done>
    bool waitFor(Done done) {
        // The steady clock keeps the ten-second limit independent of changes to the system time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            mDB->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more after the loop, so a result delivered by the last update() still counts
        // when the time has just run out.
        return done();
    }

    // Destroyed after TearDown() has released the other two, so the database is dropped only when
    // no GameDB uses it any more.
    PrivateGameDatabase mDatabase;
    std::unique_ptr<Worldhost> mWorld;
    std::unique_ptr<GameDB> mDB;
};

// Two characters of one account on two old servers give two names under the account; rows of
// another server are not loaded.
TEST_F(StartupLoadsTest, AccountsAndNamesOfThisServer) {
    seed(player("u1", 1, 3, "acc", "First", 0, 1, 0).c_str());
    seed(player("u2", 1, 4, "acc", "Second", 0, 1, 0).c_str());
    // The same account on server 2: were it loaded, the account would hold a third name under old
    // server 2 and the size check below would fail.
    seed(player("u3", 2, 2, "acc", "Elsewhere", 0, 1, 0).c_str());
    ASSERT_TRUE(start());
    ASSERT_TRUE(mDB->loadAccountsAndNames());
    ASSERT_TRUE(waitFor([&] { return mDB->isAccAndNameLoaded(); }));
    const Worldhost::AccountInfo* account = mWorld->getAccount("acc");
    ASSERT_NE(nullptr, account);
    ASSERT_EQ(2u, account->mNames.size());
    // Names are keyed by the old server ID, the third argument of player().
    EXPECT_EQ("First", account->mNames.at(3));
    EXPECT_EQ("Second", account->mNames.at(4));
    EXPECT_TRUE(mWorld->isNameUsed("First"));
    EXPECT_FALSE(mWorld->isNameUsed("Elsewhere"));
    // The lookup is case-sensitive: "First" is taken, "first" is not.
    EXPECT_FALSE(mWorld->isNameUsed("first"));
    EXPECT_TRUE(mDB->getLoadFailure().empty());
}

// Rank entries come back field by field at their ranks; a rank outside the ranking is ignored.
TEST_F(StartupLoadsTest, ArenaRanksRoundTrip) {
    Arena* arena = Arena::getInstance();
    ASSERT_NE(nullptr, arena);
    ASSERT_TRUE(arena->initData());
    seed("call saveArenaInfoData(1, 0, 'u1', 'acc1', 'Top', 0, 30, 4, 9000, 2)");
    seed("call saveArenaInfoData(1, 2, '', '', 'Robot', 1, 10, 1, 100, 0)");
    // Rank 2 is saved twice; the second call must overwrite the row, so "Robot2" with level 11 is
    // expected below.
    seed("call saveArenaInfoData(1, 2, '', '', 'Robot2', 1, 11, 1, 110, 0)");  // replaces
    seed("call saveArenaInfoData(1, 1000000, 'u9', 'a9', 'Far', 0, 1, 1, 1, 0)");
    // Rank 1 of server 2. Place 1 has no row on server 1, so the last check of this test would
    // notice if this one were loaded there.
    seed("call saveArenaInfoData(2, 1, 'u8', 'a8', 'Other', 0, 1, 1, 1, 0)");
    ASSERT_TRUE(start());
    // Set before the request, because the wait below ends as soon as the flag is clear and would
    // otherwise prove nothing about the load.
    arena->setLoading(true);
    ASSERT_TRUE(mDB->loadAllArenaData());
    ASSERT_TRUE(waitFor([&] { return !arena->isLoading(); }));
    const Arena::Info* top = arena->getInfo(0);
    ASSERT_NE(nullptr, top);
    EXPECT_TRUE(top->mValid);
    EXPECT_TRUE(top->mModified) << "every place the ladder fills is marked";
    EXPECT_FALSE(top->mIsRobot);
    EXPECT_STREQ("u1", top->mUUID);
    EXPECT_STREQ("acc1", top->mAccount);
    EXPECT_STREQ("Top", top->mName);
    EXPECT_EQ(30, top->mLevel);
    EXPECT_EQ(4, top->mIcon);
    EXPECT_EQ(9000, top->mBattlePoint);
    EXPECT_EQ(2, top->mVip);
    const Arena::Info* robot = arena->getInfo(2);
    ASSERT_NE(nullptr, robot);
    EXPECT_TRUE(robot->mIsRobot);
    EXPECT_STREQ("Robot2", robot->mName);
    EXPECT_EQ(11, robot->mLevel);
    EXPECT_TRUE(arena->getInfo(1)->mIsRobot) << "a place without a row keeps its robot";
}

// A relation is one direction; the display data of the players named in relations follow,
// narrow fields keeping their low bits.
TEST_F(StartupLoadsTest, FriendsRoundTrip) {
    // Icon 300 and level 70000 are too large for the fields that receive them, which the checks on
    // "a" below use.
    seed(player("u1", 1, 1, "acc1", "a", 300, 70000, 3).c_str());
    seed(player("u2", 1, 1, "acc2", "b", 5, 20, 1).c_str());
    seed(player("u3", 1, 1, "acc3", "loner", 5, 20, 1).c_str());
    seed("call addFriend(1, '', 'a', '', 'b')");
    // No player row is named "gone". The relation must still load, although there is no display
    // data for it.
    seed("call addFriend(1, '', 'a', '', 'gone')");
    seed("call addFriend(1, '', 'a', '', 'x')");
    // Takes back the relation added just before, so "x" must be missing from the set of "a".
    seed("call removeFriend(1, 'a', 'x')");
    ASSERT_TRUE(start());
    FriendManager* friends = FriendManager::getInstance();
    ASSERT_NE(nullptr, friends);
    friends->setLoading(true);
    ASSERT_TRUE(mDB->loadAllFriends());
    ASSERT_TRUE(waitFor([&] { return !friends->isLoading(); }));
    const std::set<std::string>* ofA = friends->getFriends("a");
    ASSERT_NE(nullptr, ofA);
    EXPECT_EQ((std::set<std::string>{"b", "gone"}), *ofA);
    EXPECT_EQ(nullptr, friends->getFriends("b"));
    const FriendManager::Info* a = friends->getInfo("a");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ("u1", a->mUUID);
    EXPECT_EQ("acc1", a->mAccount);
    EXPECT_EQ("G", a->mGuildName);
    // 300 keeps its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(44, a->mIcon);
    // 70000 keeps its low sixteen bits: 70000 - 65536 = 4464.
    EXPECT_EQ(static_cast<Engine::Int16>(70000), a->mLevel);
    EXPECT_EQ(3, a->mVipLevel);
    EXPECT_EQ(0, a->mBattlePoint);
    EXPECT_NE(nullptr, friends->getInfo("b"));
    // "loner" has a player row on this server but appears in no relation, so his display data is
    // not loaded.
    EXPECT_EQ(nullptr, friends->getInfo("loner"));
    EXPECT_EQ("b", friends->getNameByUUID("u2"));
}

// Guilds come back with their members, latest 30 events and applications; a guild without a
// master is deleted with what names it, and rows of guilds not loaded are dropped.
TEST_F(StartupLoadsTest, GuildsRoundTrip) {
    seed("call saveGuild(1, 'G', 'Abc', 3, 40, 'hello', 500, 600, 7, 8, '')");
    // This guild names no master, and its one member, Ghost, has post 1 where Abc has 4. It is the
    // guild that the load must delete.
    seed("call saveGuild(1, 'Gone', '', 1, 0, '', 0, 0, 0, 0, '')");
    seed("call saveGuild(2, 'Elsewhere', 'X', 1, 0, '', 0, 0, 0, 0, '')");
    seed("call saveGuildMember(1, 'Abc', 'G', 4, 20, 2, 3, 11, 12, 13, 14, 15, 16, '')");
    seed("call saveGuildMember(1, 'Bob', 'G', 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, '')");
    seed("call saveGuildMember(1, 'Ghost', 'Gone', 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, '')");
    // 35 events, ev0 to ev34, differing only in their uuid and first parameter. With 30 kept, ev0
    // to ev4 fall out and ev5 becomes the oldest.
    for (int i = 0; i < 35; ++i) {
        const std::string event = "call saveGuildEvent(1, 'ev" + std::to_string(i) +
                                  "', 'G', 'acc', 'Abc', 70000, 2, 1, 4, " + std::to_string(i) +
                                  ", 6, 7, 'desc')";
        seed(event.c_str());
    }
    seed("call saveGuildApplication(1, 'G', 'Carl', 9, 1, 1, 1, 99, 'hi')");
    seed("call saveGuildApplication(1, 'Gone', 'Dan', 9, 1, 1, 1, 99, '')");
    GuildSet* guilds = GuildSet::getInstance();
    GuildManager* manager = GuildManager::getInstance();
    ASSERT_TRUE(guilds != nullptr && manager != nullptr);
    ASSERT_TRUE(guilds->initData(4));
    manager->setApplicationMaxNum(3);
    EXPECT_FALSE(mDB->loadAllGuilds());  // not started
    ASSERT_TRUE(start());
    guilds->setLoading(true);
    ASSERT_TRUE(mDB->loadAllGuilds());
    ASSERT_TRUE(waitFor([&] { return !guilds->isLoading(); }));
    EXPECT_TRUE(mDB->getLoadFailure().empty());

    // Only "G" remains: "Gone" was deleted for want of a master and "Elsewhere" belongs to server
    // 2.
    EXPECT_EQ(1u, guilds->getAllGuilds().size());
    Guild* guild = guilds->getGuildByName("G");
    ASSERT_NE(nullptr, guild);
    EXPECT_STREQ("Abc", guild->getMasterName());
    EXPECT_EQ(3, guild->getLevel());
    EXPECT_EQ(40, guild->getExperience());
    EXPECT_STREQ("hello", guild->getAnnouncement());
    EXPECT_EQ(500, guild->getGuildMoney());
    EXPECT_EQ(600, guild->getGuildActiveTime());
    EXPECT_EQ(7, guild->getBattle());
    EXPECT_EQ(8, guild->getBattleAuc());
    ASSERT_EQ(2, guild->getAllMembersNum());
    GuildMember* master = guild->getMember("Abc");
    ASSERT_NE(nullptr, master);
    EXPECT_STREQ("G", master->getGuildName());
    // Listed in the order of the saveGuildMember arguments after the guild name. All ten values
    // differ, so two swapped columns show up as mismatches at their index.
    const Engine::Int32 fields[] = {master->getPost(),        master->getLevel(),
                                    master->getVipLevel(),    master->getIcon(),
                                    master->getMeritorious(), master->getTotalMeritorious(),
                                    master->getJoinTime(),    master->getLogoutTime(),
                                    master->getGotReward(),   master->getGotRewardTime()};
    const Engine::Int32 expected[] = {4, 20, 2, 3, 11, 12, 13, 14, 15, 16};
    for (size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) {
        EXPECT_EQ(expected[i], fields[i]) << "field " << i;
    }

    const Guild::EventList& events = guild->getAllEvents();
    ASSERT_EQ(static_cast<size_t>(Guild::kMaxEvents), events.size());
    EXPECT_STREQ("ev5", events.front().mUUID);
    EXPECT_EQ(5, events.front().mParams[0]);
    EXPECT_EQ(static_cast<Engine::Int16>(70000), events.front().mLevel);
    EXPECT_EQ(4, events.front().mType);
    EXPECT_STREQ("desc", events.front().mParamDescription);
    EXPECT_STREQ("ev34", events.back().mUUID);

    ASSERT_EQ(1u, guild->getAllApplications().size());
    const Guild::Application& application = guild->getAllApplications().at("Carl");
    EXPECT_EQ(9, application.mLevel);
    EXPECT_EQ(99, application.mApplyTime);
    // The manager finds guilds by applicant, so the load has to fill this side as well as the
    // guild's own list. Dan applied only to "Gone" and must not appear.
    EXPECT_EQ(std::vector<std::string>{"G"}, manager->getGuildApplications("Carl"));
    EXPECT_TRUE(manager->getGuildApplications("Dan").empty());

    // The deletes run before the gateway stops.
    mDB->shutdown();
    // The counts go through the fixture's own admin connection, which still works after the GameDB
    // has shut down.
    EXPECT_EQ(0, mDatabase.number("SELECT COUNT(*) FROM Guild WHERE name = 'Gone'"));
    // The whole table is counted: the five oldest events must be gone from the database too, not
    // just left out of memory.
    EXPECT_EQ(30, mDatabase.number("SELECT COUNT(*) FROM GuildEvent"));
    EXPECT_EQ(0, mDatabase.number("SELECT COUNT(*) FROM GuildEvent WHERE uuid = 'ev4'"));
}

// A start-up load whose query fails is recorded with its reason; the arena and friend manager
// still leave their loading state, and the accounts are never marked loaded.
TEST_F(StartupLoadsTest, FailedLoadsAreRecorded) {
    ASSERT_TRUE(start());
    // Dropped after the start, so that it is the loads themselves that meet the missing
    // procedures. Each request below is still accepted; the failure arrives later, through
    // update().
    for (const char* procedure :
         {"loadAccAndName", "loadAllArenaData", "loadAllFriends", "loadAllGuilds"}) {
        ASSERT_TRUE(mDatabase.execute(std::string("DROP PROCEDURE ") + procedure));
    }
    ASSERT_TRUE(mDB->loadAccountsAndNames());
    // Waits for the failure text, since the accounts flag stays false after a failed load and
    // could not end the wait.
    ASSERT_TRUE(waitFor([&] { return !mDB->getLoadFailure().empty(); }));
    EXPECT_EQ("Loading accounts and names failed.", mDB->getLoadFailure());
    EXPECT_FALSE(mDB->isAccAndNameLoaded());

    Arena* arena = Arena::getInstance();
    FriendManager* friends = FriendManager::getInstance();
    arena->setLoading(true);
    friends->setLoading(true);
    ASSERT_TRUE(mDB->loadAllArenaData());
    ASSERT_TRUE(mDB->loadAllFriends());
    EXPECT_TRUE(waitFor([&] { return !arena->isLoading() && !friends->isLoading(); }));
    // The first failure is kept: the arena and friend loads have failed since, yet the text still
    // names the accounts.
    EXPECT_EQ("Loading accounts and names failed.", mDB->getLoadFailure());

    GuildSet* guilds = GuildSet::getInstance();
    ASSERT_TRUE(guilds->initData(4));
    guilds->setLoading(true);
    ASSERT_TRUE(mDB->loadAllGuilds());
    // A failed guild load also clears the loading flag, and it leaves the set empty.
    EXPECT_TRUE(waitFor([&] { return !guilds->isLoading(); }));
    EXPECT_TRUE(guilds->getAllGuilds().empty());
}

}  // namespace
