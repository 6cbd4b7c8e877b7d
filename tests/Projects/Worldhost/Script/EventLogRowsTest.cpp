// The scripts' operation-log calls write their rows into the real log database: each row is
// read back from "event_log" of the test server's log database.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Database/support/TestServer.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "support/PlayingWorld.h"

namespace {

using Engine::DB::DBTest::AdminConnection;
using Engine::DB::DBTest::TestServer;

// How long rows are waited for (ms) and how often they are read meanwhile.
constexpr int kRowWaitMs = 15000;
constexpr int kRowPollMs = 50;

// Alice (level 12, VIP 3, of the guild Lions at level 4) and Bob (level 1, no guild) carry
// account names no other run uses; the world's log writer goes to the test server's log
// database.
class EventLogRowsTest : public PlayingWorld {
protected:
    // Without a server the test is skipped before the world is built. After that the order
    // matters: the logger is started before the script calls that log, and the VIP tables are
    // loaded before the VIP level is set.
    void SetUp() override {
        if (!mServer.load()) GTEST_SKIP() << "GS_MYSQL_HOST is not set";
        PlayingWorld::SetUp();
        // A failed ASSERT in the base set-up returns only from that function, so this stops before
        // mProbe is used.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(mProbe->dbLogger().startup(1, mServer.host.c_str(), mServer.user.c_str(),
                                               mServer.password.c_str(),
                                               Engine::DB::DBTest::kLogDatabase, mServer.port,
                                               true));
        // The table may hold rows of other runs. The tag goes into the account names and, for
        // system entries, into the description, so the queries find only this run's rows.
        mTag = Engine::DB::DBTest::uniqueName("elog") + "_" + std::to_string(std::time(nullptr));
        mAlice = addPlayer(("a" + mTag).c_str());
        mBob = addPlayer(("b" + mTag).c_str());
        ASSERT_NE(mAlice, nullptr);
        ASSERT_NE(mBob, nullptr);
        const char* source = std::getenv("GS_SOURCE_DIR");
        const std::string vip =
            std::string(source != nullptr ? source : ".") + "/sample/Worldhost/settings/vip/";
        ASSERT_TRUE(VipManager::getInstance()->loadVipLevelConfig((vip + "viplevel.txt").c_str()));
        ASSERT_TRUE(VipManager::getInstance()->loadBuyNumConfig((vip + "buynum.txt").c_str()));
        mAlice->setLevel(12);
        mAlice->setVipLevel(3);
        ASSERT_EQ(mAlice->getVipLevel(), 3);
        // These balances come back as param3 of the matching rows, for example 500 for money and
        // 4400 for experience. They all differ, so a row that took the wrong balance is noticed.
        // The entry for purchased gold money carries the 70 there, not the purchased 3.
        mAlice->setMoney(500);
        mAlice->setGoldMoney(70);
        mAlice->setGoldMoneyPurchased(3);
        mAlice->setVitality(33);
        mAlice->setExperience(4400);
        mAlice->setEnergy(21);
        mAlice->setSpar(9);
        mAlice->setVigor(12);
        GuildSet* guilds = GuildSet::getInstance();
        ASSERT_TRUE(guilds->initData(2));
        Guild* lions = guilds->getGuild(guilds->addGuild("Lions"));
        ASSERT_NE(lions, nullptr);
        lions->setLevel(4);
        // The guild is found through this name, so it must match the one passed to addGuild.
        mAlice->setGuildName("Lions");
        bind("alice", mAlice->getPyObject());
        bind("bob", mBob->getPyObject());
        run("import MMain, MPlayer");
    }

    // The rows of an account as "type|param0|param1|param2|param3|description|name|level|vip",
    // sorted, once there are at least `count` of them (or the wait ends).
    std::vector<std::string> rowsOf(const std::string& where, size_t count) {
        AdminConnection admin(mServer, Engine::DB::DBTest::kLogDatabase);
        EXPECT_TRUE(admin.ok());
        // CONCAT_WS leaves out NULL columns together with their separator but keeps empty strings,
        // so an empty description shows as two bars in a row, as in "25|1|0|0|0||".
        const std::string sql =
            "SELECT CONCAT_WS('|', logType, param0, param1, param2, param3, description, name, "
            "level, vipLevel) FROM event_log WHERE " +
            where;
        std::vector<std::string> rows;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRowWaitMs);
        while (true) {
            rows = admin.queryColumn(sql.c_str());
            // Checked after a read, so the rows are fetched at least once. At the deadline
            // whatever was found is returned, and the caller's comparison shows what is missing.
            if (rows.size() >= count || std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(kRowPollMs));
        }
        // The query sets no order. The sort is by text, so expected rows must be sorted the same
        // way.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::string account(const Player* player) const {
        return std::string("account = '") + player->getAccount() + "'";
    }

    TestServer mServer;
    std::string mTag;
    Player* mAlice = nullptr;
    Player* mBob = nullptr;
};

TEST_F(EventLogRowsTest, EveryWrapperWritesItsTypeParametersAndDescription) {
    struct Case {
        const char* call;
        const char* row;  // type|param0|param1|param2|param3|description
    };
    // In the first case the arguments 5 and 40 give type 11, param0 3, the amount 40 in param1,
    // the balance 500 in param3 and 5 as description. The gift and activity wrappers for money
    // write type 11 too, but 8 and 9 in param0, so that field tells the sources apart. Rows for
    // added items carry the three item arguments in param1 to param3 instead of an amount and a
    // balance. For dbLogGuildScience the fourth argument picks the type, 71 for 1 and 72 for 2 and
    // 0, and the second does not appear in the row.
    const Case cases[] = {
        {"dbLogTaskAddMoney(alice, 5, 40)", "11|3|40|0|500|5"},
        {"dbLogTaskAddGoldMoney(alice, 5, 6)", "12|3|6|0|70|5"},
        {"dbLogTaskAddItem(alice, 5, 4, 400, 2)", "14|3|4|400|2|5"},
        {"dbLogTaskAddVitality(alice, 5, 7)", "15|3|7|0|33|5"},
        {"dbLogTaskAddExperience(alice, 5, 8)", "16|3|8|0|4400|5"},
        {"dbLogTaskAddEnergy(alice, 5, 2)", "30|3|2|0|21|5"},
        {"dbLogTaskAddSpar(alice, 5, 1)", "31|3|1|0|9|5"},
        {"dbLogGiftAddMoney(alice, 6, 41)", "11|8|41|0|500|6"},
        {"dbLogGiftAddGoldMoney(alice, 6, 9)", "12|8|9|0|70|6"},
        {"dbLogGiftAddItem(alice, 6, 4, 401, 3)", "14|8|4|401|3|6"},
        {"dbLogGiftAddEnergy(alice, 6, 2)", "30|8|2|0|21|6"},
        {"dbLogGiftAddSpar(alice, 6, 1)", "31|8|1|0|9|6"},
        {"dbLogUseGift(alice, 7)", "19|15|3|7|1|7"},
        {"dbLogActivityAddMoney(alice, 8, 42)", "11|9|42|0|500|8"},
        {"dbLogActivityAddGoldMoney(alice, 8, 9)", "12|9|9|0|70|8"},
        {"dbLogActivityAddPurchasedGoldMoney(alice, 8, 3)", "13|9|3|0|70|8"},
        {"dbLogActivityAddItem(alice, 8, 5, 500, 1)", "14|9|5|500|1|8"},
        {"dbLogActivityAddVitality(alice, 8, 7)", "15|9|7|0|33|8"},
        {"dbLogActivityAddExperience(alice, 8, 8)", "16|9|8|0|4400|8"},
        {"dbLogActivityAddEnergy(alice, 8, 2)", "30|9|2|0|21|8"},
        {"dbLogActivityAddSpar(alice, 8, 1)", "31|9|1|0|9|8"},
        {"dbLogActivityAddVigor(alice, 8, 2)", "54|9|2|0|12|8"},
        {"dbLogActivityUseMoney(alice, 8, 40)", "17|11|40|0|500|8"},
        {"dbLogActivityUseGoldMoney(alice, 8, 9)", "18|11|9|0|70|8"},
        {"dbLogActivityUseItem(alice, 8, 5, 500, 1)", "19|11|5|500|1|8"},
        {"dbLogActivityUseVitality(alice, 8, 7)", "20|11|7|0|33|8"},
        {"dbLogActivityUseEnergy(alice, 8, 2)", "32|11|2|0|21|8"},
        {"dbLogActivityUseSpar(alice, 8, 1)", "33|11|1|0|9|8"},
        {"dbLogActivityUseVigor(alice, 8, 1)", "56|11|1|0|12|8"},
        {"dbLogTaskAccepted(alice, 5)", "25|5|0|0|0|"},
        {"dbLogTaskCompleted(alice, 6)", "26|6|0|0|0|"},
        {"dbLogGuildBuddha(alice, 1, 2, 3)", "65|1|2|3|0|Lions"},
        {"dbLogGuildMiZang(alice, 4, 1)", "66|4|1|0|0|Lions"},
        {"dbLogGuildMiZangFight(alice, 1, 20101, 30, 40)", "67|1|20101|30|40|Lions"},
        {"dbLogGuildArena(alice, 1, 2, 3, 4)", "68|1|2|3|4|Lions"},
        {"dbLogGuildAcution(alice, 2, 3, 4, 5)", "69|2|3|4|5|Lions"},
        {"dbLogGuildBattle(alice, 1, 2, 3, 4)", "70|1|2|3|4|Lions"},
        {"dbLogGuildScience(alice, 9, 11, 1, 3, 50, 60)", "71|11|50|3|60|Lions"},
        {"dbLogGuildScience(alice, 9, 12, 2, 3, 50, 60)", "72|12|50|3|60|Lions"},
        {"dbLogGuildScience(alice, 9, 13, 0, 3, 50, 60)", "72|13|50|3|60|Lions"},
        {"dbLogActivityAddGuildExp(alice, 3, 100)", "61|4|0|3|0|Lions"},
        {"dbLog(alice, 99, 1, 2, 3, 4, 'free text')", "99|1|2|3|4|free text"},
    };
    std::vector<std::string> expected;
    // Ends each expected row with Alice's name, level 12 and VIP level 3 from the set-up, so the
    // first case becomes "11|3|40|0|500|5|", the name and "|12|3".
    const std::string identity =
        std::string("|") + mAlice->getName() + "|12|3";
    for (const Case& c : cases) {
        run(std::string("MMain.") + c.call);
        expected.push_back(std::string(c.row) + identity);
    }
    std::sort(expected.begin(), expected.end());
    // Whole lists are compared, so a missing, changed or surplus row among those read fails the
    // test.
    EXPECT_EQ(rowsOf(account(mAlice), expected.size()), expected);
}

TEST_F(EventLogRowsTest, SystemEntriesAndCallsThatWriteNothing) {
    // A general entry without a player, or with an unbound one, is the system's.
    run("MMain.dbLog(None, 98, 1, 2, 3, 4, '" + mTag + "')\n"
        "MMain.dbLog(MPlayer.PlayerProxy(), 97, 0, 0, 0, 0, '" + mTag + "')");
    // Other runs may also log under [System], so the tag in the description picks out these rows.
    // The name is empty and level and VIP are 0, as there is no player. 97 sorts before 98 though
    // it was logged second.
    EXPECT_EQ(rowsOf("description = '" + mTag + "' AND account = '[System]'", 2),
              (std::vector<std::string>{"97|0|0|0|0|" + mTag + "||0|0",
                                        "98|1|2|3|4|" + mTag + "||0|0"}));

    // Bob belongs to no guild, then to one that does not exist: no guild experience entry.
    // Wrappers without a player write nothing either. The accepted task shows that Bob's
    // entries have been written by the time his rows are read.
    run("MMain.dbLogActivityAddGuildExp(bob, 3, 100)\nMMain.dbLogTaskAddMoney(None, 1, 1)\n"
        "MMain.dbLogGuildScience(MPlayer.PlayerProxy(), 1, 1, 1, 1, 1, 1)");
    mBob->setGuildName("Nobody");
    run("MMain.dbLogActivityAddGuildExp(bob, 3, 100)\nMMain.dbLogTaskAccepted(bob, 1)");
    // One row is enough to end the wait, and the exact comparison fails if a guild experience
    // entry was read with it.
    EXPECT_EQ(rowsOf(account(mBob), 1),
              std::vector<std::string>{"25|1|0|0|0||" + std::string(mBob->getName()) + "|1|0"});
}

}  // namespace
