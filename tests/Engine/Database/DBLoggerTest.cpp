#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/DBLogger.h"
#include "support/TestServer.h"

namespace Engine {
namespace {

using DB::DBTest::AdminConnection;
using DB::DBTest::TestServer;

// Each test writes into a log database of its own, made from the project's log schema, so
// that test processes never see each other's rows or connections.
class DBLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mServer.load()) GTEST_SKIP() << "GS_MYSQL_HOST/PORT/USER/PASSWORD not set";
        mAdmin.reset(new AdminConnection(mServer));
        ASSERT_TRUE(mAdmin->ok());
        mDatabase = DB::DBTest::uniqueName("gs_log_t");
        ASSERT_TRUE(mAdmin->runFile(DB::DBTest::sourcePath("sql/10-log.sql"), "gs_log", mDatabase));
    }

    void TearDown() override {
        if (mAdmin && !mDatabase.empty()) {
            mAdmin->execute(("DROP DATABASE IF EXISTS " + mDatabase).c_str());
        }
    }

    bool start(DBLogger& logger, Int32 writers, bool errorRetry = true) {
        return logger.startup(writers, mServer.host.c_str(), mServer.user.c_str(),
                              mServer.password.c_str(), mDatabase.c_str(), mServer.port,
                              errorRetry);
    }

    void logRow(DBLogger& logger, const char* account, Int32 param0,
                const char* description = "event") {
        logger.log(7, account, "hero", 30, 2, 12, param0, 1, 2, 3, description);
    }

    std::vector<std::string> column(const std::string& expression, const std::string& where = "") {
        std::string sql =
            "SELECT " + expression + " FROM " + mDatabase + ".event_log " + where + " ORDER BY id";
        return mAdmin->queryColumn(sql.c_str());
    }

    Int64 rowCount() {
        return mAdmin->queryNumber(("SELECT COUNT(*) FROM " + mDatabase + ".event_log").c_str());
    }

    // Waits until the table holds `count` rows; bounded.
    bool waitForRows(Int64 count, int timeoutMs = 10000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (rowCount() < count && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return rowCount() >= count;
    }

    // Kills the writers' connections once they are idle: a connection killed while its
    // statement is in flight may have committed the row without the writer knowing, and the
    // writer then runs it again (the test wants the reconnection, not that ambiguity).
    void killWriters() {
        std::string busy = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" +
                           mDatabase + "' AND ID <> CONNECTION_ID() AND COMMAND <> 'Sleep'";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (mAdmin->queryNumber(busy.c_str()) > 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::string sql = "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" + mDatabase +
                          "' AND ID <> CONNECTION_ID()";
        killAll(mAdmin->queryColumn(sql.c_str()));
    }

    // Kills the connections and waits (bounded) until the server has closed them, so that a
    // writer finds its connection closed before it sends anything.
    void killAll(const std::vector<std::string>& ids) {
        for (const std::string& id : ids) ASSERT_TRUE(mAdmin->kill(std::stoll(id)));
        for (const std::string& id : ids) {
            const std::string gone =
                "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (mAdmin->queryNumber(gone.c_str()) != 0 &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }

    TestServer mServer;
    std::unique_ptr<AdminConnection> mAdmin;
    std::string mDatabase;
};

TEST_F(DBLoggerTest, RowsLandWithTheirFieldsAndDestructionWritesTheRest) {
    const Int32 kRows = 300;
    {
        DBLogger logger;
        ASSERT_TRUE(start(logger, 2));
        for (Int32 i = 0; i < kRows; ++i) logRow(logger, "acc", i);
        // Destroyed at once: the queued rows are written before the writers stop.
    }
    EXPECT_EQ(kRows, rowCount());
    const std::vector<std::string> first = column(
        "CONCAT_WS(',', serverAccountID, account, name, level, vipLevel, logType, param0, "
        "param1, param2, param3, description)",
        "WHERE param0 = 0");
    ASSERT_EQ(1u, first.size());
    EXPECT_EQ("7,acc,hero,30,2,12,0,1,2,3,event", first[0]);
    EXPECT_EQ(std::vector<std::string>{std::to_string(kRows)}, column("COUNT(DISTINCT param0)"));
}

TEST_F(DBLoggerTest, BurstsThatWrapAndGrowTheQueueLandInOrder) {
    // One writer drains while bursts come: the queue's head moves on, later rows wrap round
    // behind it, and a burst larger than the room left makes it grow while wrapped.
    const Int32 kBursts[] = {200, 150, 400, 900, 50};
    Int32 next = 0;
    {
        DBLogger logger;
        ASSERT_TRUE(start(logger, 1));
        for (const Int32 burst : kBursts) {
            for (Int32 i = 0; i < burst; ++i) logRow(logger, "acc", next++);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
    std::vector<std::string> expected;
    for (Int32 i = 0; i < next; ++i) expected.push_back(std::to_string(i));
    EXPECT_EQ(expected, column("param0"));
}

TEST_F(DBLoggerTest, TextsAreCutToTheirFields) {
    std::string longAccount(70, 'a');
    std::string longDescription(600, 'd');
    std::string accented;
    for (int i = 0; i < 40; ++i) accented += "\xc3\xa9";  // 80 bytes of two-byte characters
    {
        DBLogger logger;
        ASSERT_TRUE(start(logger, 1));
        logger.log(1, longAccount.c_str(), "n", 0, 0, 1, 0, 0, 0, 0, longDescription.c_str());
        logger.log(1, "b", accented.c_str(), 0, 0, 1, 1, 0, 0, 0, nullptr);
        logger.log(1, "c", nullptr, 0, 0, 1, 2, 0, 0, 0, "null name: dropped");
        logger.log(1, nullptr, "d", 0, 0, 1, 3, 0, 0, 0, "null account: dropped");
    }
    EXPECT_EQ(2, rowCount());
    EXPECT_EQ((std::vector<std::string>{"63", "1"}), column("LENGTH(account)"));
    EXPECT_EQ((std::vector<std::string>{"511", "0"}), column("LENGTH(description)"));
    // 63 bytes would split a character: 31 whole characters (62 bytes) are kept.
    EXPECT_EQ((std::vector<std::string>{"1", "62"}), column("LENGTH(name)"));
}

TEST_F(DBLoggerTest, ARefusedRowIsDroppedWithoutBlockingTheRowsBehindIt) {
    DBLogger logger;
    ASSERT_TRUE(start(logger, 1, true));
    testing::internal::CaptureStdout();
    // Not valid UTF-8: the database refuses the row.
    logRow(logger, "acc", 1, "bad \xff\xfe bytes");
    logRow(logger, "acc", 2);
    const bool written = waitForRows(1);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(written);
    EXPECT_EQ(std::vector<std::string>{"2"}, column("param0"));
    EXPECT_EQ(1, logger.getDroppedRowNum());
    EXPECT_NE(std::string::npos, out.find("Log error data: bad")) << out;
}

TEST_F(DBLoggerTest, ARefusedRowsTextCannotForgeALogLine) {
    const std::string forged = "[2026-12-18 00:00:00][ERROR][Server] forged";
    DBLogger logger;
    ASSERT_TRUE(start(logger, 1, true));
    testing::internal::CaptureStdout();
    // Refused for its bytes that are not UTF-8; the database's error echoes them as well.
    logRow(logger, "acc", 1, ("bad \xff\n" + forged + "\n" + forged).c_str());
    logRow(logger, "acc", 2);
    const bool written = waitForRows(1);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(written);
    EXPECT_EQ(1, logger.getDroppedRowNum());
    EXPECT_NE(std::string::npos, out.find("Log error data: bad \\xFF\\x0A" + forged)) << out;
    EXPECT_EQ(std::string::npos, out.find("\n" + forged)) << out;
}

TEST_F(DBLoggerTest, RowsWaitForTheReconnectionAndKeepTheirOrder) {
    DBLogger logger;
    ASSERT_TRUE(start(logger, 1, true));
    logRow(logger, "acc", 0);
    ASSERT_TRUE(waitForRows(1));
    killWriters();
    testing::internal::CaptureStdout();
    for (Int32 i = 1; i <= 20; ++i) logRow(logger, "acc", i);
    const bool written = waitForRows(21);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(written) << out;
    std::vector<std::string> expected;
    for (Int32 i = 0; i <= 20; ++i) expected.push_back(std::to_string(i));
    EXPECT_EQ(expected, column("param0"));
    EXPECT_NE(std::string::npos, out.find("Reconnecting to mysql...")) << out;
    EXPECT_NE(std::string::npos, out.find("Connected to mysql...")) << out;
    EXPECT_EQ(0, logger.getDroppedRowNum());
}

TEST_F(DBLoggerTest, ARowWhoseConnectionIsKilledWhileStoringIsNeverWrittenTwice) {
    // This database's insertLog stores the row (committed at once) and then sleeps for the
    // row "slow", so that its connection can be killed after the row is stored and before
    // the writer hears so.
    ASSERT_TRUE(mAdmin->execute(
        ("CREATE OR REPLACE PROCEDURE " + mDatabase +
         ".insertLog(IN pServerAccountID INT, IN pAccount VARCHAR(64), IN pName VARCHAR(64), "
         "IN pLevel INT, IN pVipLevel INT, IN pLogType INT, IN pParam0 INT, IN pParam1 INT, "
         "IN pParam2 INT, IN pParam3 INT, IN pDescription VARCHAR(512)) "
         "BEGIN INSERT INTO event_log (logTime, serverAccountID, account, name, level, "
         "vipLevel, logType, param0, param1, param2, param3, description) VALUES "
         "(UNIX_TIMESTAMP(), pServerAccountID, pAccount, pName, pLevel, pVipLevel, pLogType, "
         "pParam0, pParam1, pParam2, pParam3, pDescription); "
         "IF pDescription = 'slow' THEN DO SLEEP(30); END IF; END")
            .c_str()));
    DBLogger logger;
    ASSERT_TRUE(start(logger, 1, true));
    testing::internal::CaptureStdout();
    logRow(logger, "acc", 1, "slow");
    const bool stored = waitForRows(1);
    const std::string writers = "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" +
                                mDatabase + "' AND ID <> CONNECTION_ID()";
    if (stored) killAll(mAdmin->queryColumn(writers.c_str()));
    logRow(logger, "acc", 2);
    const bool written = waitForRows(2);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(stored) << out;
    ASSERT_TRUE(written) << out;
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), column("param0"));
    EXPECT_EQ(1, logger.getDroppedRowNum());
    EXPECT_NE(std::string::npos, out.find("it may have been stored")) << out;
}

TEST_F(DBLoggerTest, ShutdownWithoutTheDatabaseDropsAndCountsInBoundedTime) {
    std::unique_ptr<DBLogger> logger(new DBLogger());
    ASSERT_TRUE(start(*logger, 1));
    ASSERT_TRUE(mAdmin->execute(("DROP DATABASE " + mDatabase).c_str()));
    killWriters();
    for (Int32 i = 0; i < 3; ++i) logRow(*logger, "acc", i);
    logger->setShutdownTimeout(300);
    testing::internal::CaptureStdout();
    const auto started = std::chrono::steady_clock::now();
    logger.reset();
    const auto took = std::chrono::steady_clock::now() - started;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Waiting for log system shutdown...")) << out;
    EXPECT_NE(std::string::npos, out.find("Log system shutdown dropped 3 rows.")) << out;
    EXPECT_EQ(std::string::npos, out.find(mServer.password)) << out;
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(DBLoggerTest, RefusedStartupsAndUnstartedLogger) {
    DBLogger unstarted;
    logRow(unstarted, "acc", 1);  // no writer: dropped, no crash
    DBLogger none;
    EXPECT_FALSE(start(none, 0));
    DBLogger wrong;
    EXPECT_FALSE(wrong.startup(1, mServer.host.c_str(), mServer.user.c_str(), "wrong-password",
                               mDatabase.c_str(), mServer.port, true));
    logRow(wrong, "acc", 2);
    EXPECT_EQ(0, rowCount());
}

}  // namespace
}  // namespace Engine
