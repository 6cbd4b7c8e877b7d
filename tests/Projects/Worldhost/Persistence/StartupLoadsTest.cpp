#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Scenes/Arena.h"
#include "Projects/Worldhost/Social/FriendManager.h"
#include "Projects/Worldhost/Worldhost.h"
#include "support/PrivateGameDatabase.h"

namespace {

// The world server's start-up loads against rows written by the saving procedures; the
// world server's own arena and friend manager receive them.
class StartupLoadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mDatabase.create()) {
            if (mDatabase.skipped()) GTEST_SKIP() << mDatabase.error();
            FAIL() << mDatabase.error();
        }
        mWorld.reset(new Worldhost());
        mDB.reset(new GameDB());
    }

    void TearDown() override {
        if (mDB) mDB->shutdown();
        mDB.reset();
        mWorld.reset();
    }

    bool start(Engine::Int32 serverID = 1) {
        const auto& server = mDatabase.server();
        return mDB->startup(serverID, 2, server.host.c_str(), server.user.c_str(),
                            server.password.c_str(), mDatabase.name().c_str(), server.port);
    }

    void seed(const char* sql) { ASSERT_TRUE(mDatabase.execute(sql)) << sql; }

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
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            mDB->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    PrivateGameDatabase mDatabase;
    std::unique_ptr<Worldhost> mWorld;
    std::unique_ptr<GameDB> mDB;
};

// Two characters of one account on two old servers give two names under the account; rows of
// another server are not loaded.
TEST_F(StartupLoadsTest, AccountsAndNamesOfThisServer) {
    seed(player("u1", 1, 3, "acc", "First", 0, 1, 0).c_str());
    seed(player("u2", 1, 4, "acc", "Second", 0, 1, 0).c_str());
    seed(player("u3", 2, 2, "acc", "Elsewhere", 0, 1, 0).c_str());
    ASSERT_TRUE(start());
    ASSERT_TRUE(mDB->loadAccountsAndNames());
    ASSERT_TRUE(waitFor([&] { return mDB->isAccAndNameLoaded(); }));
    const Worldhost::AccountInfo* account = mWorld->getAccount("acc");
    ASSERT_NE(nullptr, account);
    ASSERT_EQ(2u, account->mNames.size());
    EXPECT_EQ("First", account->mNames.at(3));
    EXPECT_EQ("Second", account->mNames.at(4));
    EXPECT_TRUE(mWorld->isNameUsed("First"));
    EXPECT_FALSE(mWorld->isNameUsed("Elsewhere"));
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
    seed("call saveArenaInfoData(1, 2, '', '', 'Robot2', 1, 11, 1, 110, 0)");  // replaces
    seed("call saveArenaInfoData(1, 1000000, 'u9', 'a9', 'Far', 0, 1, 1, 1, 0)");
    seed("call saveArenaInfoData(2, 1, 'u8', 'a8', 'Other', 0, 1, 1, 1, 0)");
    ASSERT_TRUE(start());
    arena->setLoading(true);
    ASSERT_TRUE(mDB->loadAllArenaData());
    ASSERT_TRUE(waitFor([&] { return !arena->isLoading(); }));
    const Arena::Info* top = arena->getInfo(0);
    ASSERT_NE(nullptr, top);
    EXPECT_TRUE(top->mValid);
    EXPECT_FALSE(top->mModified);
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
    EXPECT_FALSE(arena->getInfo(1)->mValid);
}

// A relation is one direction; the display data of the players named in relations follow,
// narrow fields keeping their low bits.
TEST_F(StartupLoadsTest, FriendsRoundTrip) {
    seed(player("u1", 1, 1, "acc1", "a", 300, 70000, 3).c_str());
    seed(player("u2", 1, 1, "acc2", "b", 5, 20, 1).c_str());
    seed(player("u3", 1, 1, "acc3", "loner", 5, 20, 1).c_str());
    seed("call addFriend(1, '', 'a', '', 'b')");
    seed("call addFriend(1, '', 'a', '', 'gone')");
    seed("call addFriend(1, '', 'a', '', 'x')");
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
    EXPECT_EQ(44, a->mIcon);
    EXPECT_EQ(static_cast<Engine::Int16>(70000), a->mLevel);
    EXPECT_EQ(3, a->mVipLevel);
    EXPECT_EQ(0, a->mBattlePoint);
    EXPECT_NE(nullptr, friends->getInfo("b"));
    EXPECT_EQ(nullptr, friends->getInfo("loner"));
    EXPECT_EQ("b", friends->getNameByUUID("u2"));
}

// A start-up load whose query fails is recorded with its reason; the arena and friend manager
// still leave their loading state, and the accounts are never marked loaded.
TEST_F(StartupLoadsTest, FailedLoadsAreRecorded) {
    ASSERT_TRUE(start());
    for (const char* procedure : {"loadAccAndName", "loadAllArenaData", "loadAllFriends"}) {
        ASSERT_TRUE(mDatabase.execute(std::string("DROP PROCEDURE ") + procedure));
    }
    ASSERT_TRUE(mDB->loadAccountsAndNames());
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
    EXPECT_EQ("Loading accounts and names failed.", mDB->getLoadFailure());
}

}  // namespace
