/*
 * Runs the built Worldhost program against a test database and peers, feeds it GM commands through
 * a fake tool server, and checks the coded answers, the Mail rows and the link's recovery. SetUp
 * starts the parts in dependency order and writes the tool's port into the config Worldhost reads.
 * A command then goes from mTool over the link to the world, and its answer is looked up by
 * serial, so a test may send a batch before reading. Mail is checked on a second path, by querying
 * the table through mAdmin. A per-process tag marks the rows a test creates, and TearDown deletes
 * by it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Database/support/TestServer.h"
#include "support/FakeGMTool.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "support/WorldPeers.h"
#include "support/WorldhostProcess.h"

namespace {

using Engine::DB::DBTest::AdminConnection;
using Engine::DB::DBTest::TestServer;

constexpr int kAnswerMs = FakeGMTool::kAnswerMs;
// Long enough for a frame that would be answered to be answered.
constexpr int kSilenceMs = 1000;

// The real world server against the tests' MariaDB and peers, its GM link on a fake GM tool
// server of the test's own whose inbox the test fills.
class GMToolTest : public ::testing::Test {
protected:
    // The order matters: the admin connection needs the loaded database, and the config needs the
    // port that mTool has once it is started. The last wait keeps a test body from sending before
    // the world reports that it is up. An ASSERT that fails here ends the test before its body
    // runs.
    void SetUp() override {
        if (!ProgramProcess("Worldhost").isBuilt()) GTEST_SKIP() << "Worldhost is not built";
        if (!WorldPeers::hasDatabase()) GTEST_SKIP() << "GS_MYSQL_HOST is not set";
        ASSERT_TRUE(mDatabase.load());
        mAdmin.reset(new AdminConnection(mDatabase, "Game"));
        ASSERT_TRUE(mAdmin->ok());
        ASSERT_TRUE(mPeers.start());
        ASSERT_TRUE(mTool.start()) << mTool.output();
        const int port = mTool.port();
        mDir.write("tlog.xml", kTlogXml);
        mDir.write("wh.config",
                   mPeers.config("[GMClient]\nHostport = " + std::to_string(port) + "\n"));
        ASSERT_TRUE(mWorld.start({}));
        ASSERT_TRUE(mWorld.waitForOutput("Worldhost startup ok")) << mWorld.output();
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when mAdmin may still be null. The
        // tag check matters because an empty tag would turn the pattern into '%', which matches
        // every non-null head and name.
        if (mAdmin && !mTag.empty()) {
            (void)mAdmin->execute(("DELETE FROM Mail WHERE head LIKE '" + mTag + "%'").c_str());
            (void)mAdmin->execute(("DELETE FROM Player WHERE name LIKE '" + mTag + "%'").c_str());
        }
    }

    // declared lets a test announce a body length that differs from the real one, as the "short"
    // frame does with 10 for a nine-byte body.
    void send(const std::string& serial, int action, const std::string& body, int declared = -1) {
        mTool.send(serial, action, body, declared);
    }
    std::string answer(const std::string& serial, int waitMs = FakeGMTool::kAnswerMs) {
        return mTool.answer(serial, waitMs);
    }

    // A stored character of this server that GM mail can reach.
    void addStoredPlayer(const std::string& name) {
        // uuid and account are derived from the name, so two names give two distinct rows. The
        // name must begin with mTag, or TearDown will leave the row behind. Server 3 is the one
        // the world logs in as.
        const std::string sql =
            "INSERT INTO Player (uuid, serverID, oldServerID, account, name, guildName, channel, "
            "icon, vitality, vigor, experience, level, vipLevel, bagSize, money, goldMoney, "
            "goldMoneyPurchased, energy, spar, createTime, loginTime, logoutTime, playedTime, "
            "sceneID, battleID, arenaPoint, bossPoint, forbiddenLogin, forbiddenChat, "
            "randomCount, randomCD, pythonData) VALUES ('uuid-" +
            name + "', 3, 3, 'acc-" + name + "', '" + name +
            "', '', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', "
            "'')";
        ASSERT_TRUE(mAdmin->execute(sql.c_str())) << sql;
    }

    // Mail rows of a head as "receiver|toAll|createTime|validTime|body|items|resources".
    std::vector<std::string> mails(const std::string& head) {
        // CONCAT_WS keeps empty strings but skips NULL, so a NULL column would shift the later
        // fields instead of showing as an empty one. Ordering by id makes the result comparable
        // with a fixed list.
        return mAdmin->queryColumn(
            ("SELECT CONCAT_WS('|', recverName, toAll, createTime, validTime, body, items, "
             "resources) FROM Mail WHERE head = '" +
             head + "' ORDER BY id")
                .c_str());
    }
    // Waits until the head has count rows (bounded).
    std::vector<std::string> waitMails(const std::string& head, size_t count) {
        // Polls every 50 ms because the rows may appear after the answer does. The test is >=, so
        // surplus rows are returned too and make the caller's comparison fail.
        for (int waited = 0; waited < kAnswerMs; waited += 50) {
            if (mails(head).size() >= count) break;
            usleep(50 * 1000);
        }
        // Reads again even after a timeout, so a failing comparison prints the rows that did
        // arrive.
        return mails(head);
    }

    TestServer mDatabase;
    std::unique_ptr<AdminConnection> mAdmin;
    WorldPeers mPeers;
    ScratchDir mDir;
    FakeGMTool mTool;
    // Built from mDir, so it must be declared after it. Members are destroyed in reverse order,
    // which ends the world process object before the tool, the directory, the peers and the
    // database go.
    WorldhostProcess mWorld{mDir};
    // The process id keeps parallel runs apart, and the closing x keeps one id from being a prefix
    // of another: "gm12x%" does not match a row of "gm123x".
    std::string mTag = "gm" + std::to_string(getpid()) + "x";
};

TEST_F(GMToolTest, CommandsAreAnsweredOnceThroughTheRealWorld) {
    EXPECT_TRUE(mTool.waitForOutput("login of server 3 Test", kAnswerMs)) << mTool.output();
    // A 10-byte body: 73 + 10 = 83 bytes is served, 82 bytes is dropped.
    send("short", 3, "{\"a\":123}", 10);
    send("exact", 3, "{\"a\":1234}");
    // An answer reads as the result code, the word body, then the body text. In the table below,
    // "\\n" stands for a backslash and an n as two characters, not for a line break.
    EXPECT_EQ("2 body {}", answer("exact"));
    struct Case {
        const char* mSerial;
        int mAction;
        const char* mBody;
        const char* mAnswer;
    };
    const Case cases[] = {
        {"kick-flag-2", 12, R"({"Flag":2,"Name":"x"})", "-1 body {}"},
        {"kick-nobody", 12, R"({"Flag":0,"Name":"nobody"})", "0 body {}"},
        {"check-nobody", 2, R"({"ServerID":3,"Name":"nobody"})", "6 body null\\n"},
        {"board-leds", 6, R"({"Flag":2})", "0 body []\\n"},
        {"board", 6, R"({"Flag":0})", "0 body []\\n"},
        {"leds", 71, "{}", "0 body []\\n"},
        {"notice-two-separators", 5, R"({"Flag":1,"UID":"u","Notice":"a^b^c"})", "0 body {}"},
        {"notice-led", 5, R"({"Flag":2,"UID":"u","LoopTime":179,"Notice":"m"})", "0 body {}"},
        {"notice-chat", 5, R"({"Flag":4,"Notice":"hello"})", "0 body {}"},
        {"vip-below-0", 72, R"({"Name":"x","VipLevel":-1})", "5 body {}"},
        {"vip-nobody", 72, R"({"Name":"nobody","VipLevel":1})", "6 body {}"},
        {"ban-array", 14, R"([{"Flag":0,"Name":"x"}])", "-1 body {}"},
        {"vip-array", 72, R"([{"Name":"x","VipLevel":1}])", "5 body {}"},
        {"ban-text-long", 14, R"({"Flag":0,"Name":"x","Long":"1"})", "5 body {}"},
        {"no-handler", 1, "{}", "2 body {}"},
    };
    // The whole batch goes out before the first answer is read, so each answer has to be found by
    // its serial and not by its turn.
    for (const Case& c : cases) send(c.mSerial, c.mAction, c.mBody);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mSerial);
        EXPECT_EQ(c.mAnswer, answer(c.mSerial));
    }
    EXPECT_EQ("", answer("short", kSilenceMs)) << "a frame one byte short is dropped";
    const std::string out = mTool.output();
    for (const Case& c : cases) {
        // The trailing space ends the serial, so "board" does not also match "board-leds". Equal
        // first and last positions mean one occurrence; a missing answer would pass here too, but
        // the loop above has already failed it.
        const std::string key = std::string("answer ") + c.mSerial + " ";
        EXPECT_EQ(out.find(key), out.rfind(key)) << c.mSerial << " answered more than once";
    }
}

TEST_F(GMToolTest, MailIsStoredForEachNamedPlayerOrForAll) {
    const std::string a = mTag + "a";
    const std::string b = mTag + "b";
    addStoredPlayer(a);
    addStoredPlayer(b);
    const long now = static_cast<long>(std::time(nullptr));
    const std::string time = std::to_string(now);
    const std::string items =
        R"("Items":[{"ItemType":1,"ItemID":2,"Num":3},{"ItemType":4,"ItemID":5,"Num":6}])";
    const std::string resources = R"("Resources":[{"ResourceID":7,"Num":8}])";
    // Valid an hour after its creation: three days instead.
    send("mail-named", 8,
         R"({"Flag":0,"Time":)" + time + R"(,"ValidTime":)" + std::to_string(now + 3600) +
             R"(,"Mail":")" + mTag + R"(named^the body",)" + items + "," + resources +
             R"(,"Name":[")" + a + R"(","",")" + b + R"("]})");
    // Time 0 is now; ValidTime 0 before it stays 0; no separator: all head.
    send("mail-all", 8, R"({"Flag":1,"Time":0,"ValidTime":0,"Mail":")" + mTag + R"(all"})");
    // Valid for a week: kept.
    send("mail-week", 8,
         R"({"Flag":1,"Time":)" + time + R"(,"ValidTime":)" + std::to_string(now + 604800) +
             R"(,"Mail":")" + mTag + R"(week^b"})");
    EXPECT_EQ("0 body {}", answer("mail-named"));
    EXPECT_EQ("0 body {}", answer("mail-all"));
    EXPECT_EQ("0 body {}", answer("mail-week"));

    // Each attachment is written as its numbers joined by commas and closed by a semicolon. The
    // mail has one row per named player: the three names sent include an empty one, which gets no
    // row. Its end is now + 259200, which is 3 x 86400 seconds, in place of the hour that was
    // asked for.
    const std::string attachments = "|1,2,3;4,5,6;|7,8;";
    EXPECT_EQ(
        (std::vector<std::string>{
            a + "|0|" + time + "|" + std::to_string(now + 259200) + "|the body" + attachments,
            b + "|0|" + time + "|" + std::to_string(now + 259200) + "|the body" + attachments}),
        waitMails(mTag + "named", 2));
    const std::vector<std::string> all = waitMails(mTag + "all", 1);
    ASSERT_EQ(1u, all.size());
    // The receiver is empty, so the row begins "|1|" and the search from position 2 finds the bar
    // just before the creation time, which starts at 3. stol stops at the next bar.
    const size_t created = all[0].find('|', 2) + 1;
    const long createTime = std::stol(all[0].substr(created));
    // With Time 0 the world picks the moment itself, so it can only be bounded by the clock before
    // sending and the clock now.
    EXPECT_GE(createTime, now);
    EXPECT_LE(createTime, static_cast<long>(std::time(nullptr)));
    EXPECT_EQ("|1|" + std::to_string(createTime) + "|0|||", all[0]);
    EXPECT_EQ(
        (std::vector<std::string>{"|1|" + time + "|" + std::to_string(now + 604800) + "|b||"}),
        waitMails(mTag + "week", 1));
}

TEST_F(GMToolTest, ADroppedLinkIsRebuiltAndServesAgain) {
    ASSERT_TRUE(mTool.waitForOutput("login of server 3 Test", kAnswerMs)) << mTool.output();
    mTool.dropLinks();
    ASSERT_TRUE(mTool.waitForOutput("dropped 1", kAnswerMs)) << mTool.output();
    ASSERT_TRUE(mWorld.waitForOutput("Reconnecting to GM server...")) << mWorld.output();
    // The second login comes over the rebuilt link.
    bool second = false;
    // The tool's output keeps the first login, so a plain wait for that text would succeed at
    // once. Searching from first + 1 demands a second occurrence.
    for (int waited = 0; waited < kAnswerMs && !second; waited += 50) {
        const std::string out = mTool.output();
        const size_t first = out.find("login of server 3 Test");
        second = first != std::string::npos &&
                 out.find("login of server 3 Test", first + 1) != std::string::npos;
        if (!second) usleep(50 * 1000);
    }
    ASSERT_TRUE(second) << mTool.output();
    send("after-drop", 2, R"({"Name":"nobody"})");
    EXPECT_EQ("6 body null\\n", answer("after-drop"));
}

}  // namespace
