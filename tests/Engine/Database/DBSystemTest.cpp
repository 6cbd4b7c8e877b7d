#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Database/DBSystem.h"
#include "Engine/Database/DBTypes.h"
#include "support/ResultLog.h"
#include "support/TestServer.h"

namespace Engine {
namespace DB {
namespace {

using DBTest::AdminConnection;
using DBTest::deliveries;
using DBTest::pumpUntil;
using DBTest::TestServer;

enum StatementId {
    kEcho = 1,
    kTwoSelects = 2,
    kWhoAmI = 3,
    kFailIfNegative = 4,
    kFailIfNegativeNoRows = 5,
    kNoRows = 6,
    kBroken = 7,
    kUnreadable = 8,
    kInsertLog = 9,
    kInsertThenSleep = 10,
    kUpsertThenSleep = 11,
    kInsertApplied = 12,
    kInsertThenSleepRows = 13,
    kSleep = 14,
    kPreparedCount = 15,
};

// Long enough that a test always kills the connection while the statement still sleeps.
constexpr double kSleepSeconds = 30;

constexpr Int32 kSmallQueue = 64;  // small on purpose: queues must grow

class DBSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        deliveries().clear();
        if (!mServer.load()) GTEST_SKIP() << "GS_MYSQL_HOST/PORT/USER/PASSWORD not set";
    }

    bool start(Int32 workers, const char* database = DBTest::kTestDatabase) {
        if (!mSystem.startup(workers, mServer.host.c_str(), mServer.user.c_str(),
                             mServer.password.c_str(), database, mServer.port, kSmallQueue,
                             kSmallQueue)) {
            return false;
        }
        const struct {
            Int32 id;
            bool hasResult;
            const char* sql;
        } statements[] = {
            {kEcho, true, "call echoTyped(?, ?, ?, ?, ?)"},
            {kTwoSelects, true, "call twoSelects()"},
            {kWhoAmI, true, "call whoAmI()"},
            {kFailIfNegative, true, "call failIfNegative(?)"},
            {kFailIfNegativeNoRows, false, "call failIfNegative(?)"},
            {kNoRows, false, "DO ?"},
            {kBroken, true, "SELECT FROM nowhere WHERE ?"},
            {kUnreadable, true, "call unreadableThenReadable()"},
            {kInsertLog, false, "call gs_log.insertLog(?,?,?,?,?,?,?,?,?,?,?)"},
            {kInsertThenSleep, false, "call insertThenSleep(?, ?)"},
            {kInsertThenSleepRows, true, "call insertThenSleep(?, ?)"},
            {kInsertApplied, false, "INSERT INTO applied (tag, seq) VALUES (?, ?)"},
            {kPreparedCount, true,
             "SELECT CAST(VARIABLE_VALUE AS SIGNED) FROM information_schema.SESSION_STATUS "
             "WHERE VARIABLE_NAME = 'COM_STMT_PREPARE'"},
        };
        for (const auto& s : statements) {
            if (!mSystem.registerStatement(s.id, s.hasResult, s.sql)) return false;
        }
        return mSystem.registerStatement(kUpsertThenSleep, false, "call upsertThenSleep(?, ?)",
                                         SR_SafeToRepeat);
    }

    bool queueEcho(Int32 worker, unsigned long customParam, Int32 value) {
        if (!mSystem.beginQuery(kEcho, customParam, DBTest::decodeEcho, worker)) return false;
        mSystem.addParamInteger(value);
        mSystem.addParamBigInteger(Int64(value) << 33);
        mSystem.addParamFloat(0.5f);
        mSystem.addParamString("text");
        mSystem.addParamBlob("\0b", 2);
        return mSystem.endQuery();
    }

    bool queueWhoAmI(Int32 worker, unsigned long customParam) {
        return mSystem.beginQuery(kWhoAmI, customParam, DBTest::decodeOneBigInteger, worker) &&
               mSystem.endQuery();
    }

    bool queueNoRows(Int32 worker, unsigned long customParam) {
        if (!mSystem.beginQuery(kNoRows, customParam, DBTest::recordOnly, worker)) return false;
        mSystem.addParamInteger(1);
        return mSystem.endQuery();
    }

    bool queueInsertLog(const std::string& account, Int32 param0) {
        if (!mSystem.beginQuery(kInsertLog, 0, DBTest::recordOnly, 0)) return false;
        mSystem.addParamInteger(1);
        mSystem.addParamString(account.c_str());
        mSystem.addParamString("name");
        for (int i = 0; i < 3; ++i) mSystem.addParamInteger(i);
        mSystem.addParamInteger(param0);
        for (int i = 0; i < 3; ++i) mSystem.addParamInteger(0);
        mSystem.addParamString("from the executor");
        return mSystem.endQuery();
    }

    bool queueTagged(Int32 statementID, Int32 worker, unsigned long customParam,
                     const std::string& tag, double seconds) {
        if (!mSystem.beginQuery(statementID, customParam, DBTest::recordOnly, worker)) {
            return false;
        }
        mSystem.addParamString(tag.c_str());
        mSystem.addParamFloat(static_cast<float>(seconds));
        return mSystem.endQuery();
    }

    // Waits (bounded) until the admin query answers `value`.
    bool waitForNumber(AdminConnection& admin, const std::string& sql, Int64 value,
                       int timeoutMs = 10000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (admin.queryNumber(sql.c_str()) != value) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Kills a connection and waits (bounded) until the server has closed it.
    bool killAndWait(AdminConnection& admin, Int64 connection) {
        return admin.kill(connection) &&
               waitForNumber(admin,
                             "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                                 std::to_string(connection),
                             0);
    }

    // The connection id of a worker, asked through the executor itself.
    Int64 workerConnection(Int32 worker) {
        size_t before = deliveries().size();
        if (!queueWhoAmI(worker, 0) || !pumpUntil(mSystem, before + 1)) return -1;
        const DBTest::Delivery& d = deliveries()[before];
        return d.ok && d.numbers.size() >= 3 && d.numbers[0] == 1 ? d.numbers[1] : -1;
    }

    TestServer mServer;
    DBSystem mSystem;
};

TEST_F(DBSystemTest, StartupFailureNamesNoPassword) {
    const char* secret = "secret-never-logged";
    testing::internal::CaptureStdout();
    bool started = mSystem.startup(2, mServer.host.c_str(), mServer.user.c_str(), secret,
                                   DBTest::kTestDatabase, mServer.port, kSmallQueue, kSmallQueue);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(started);
    EXPECT_NE(std::string::npos, out.find("Connect to db[")) << out;
    EXPECT_EQ(std::string::npos, out.find(secret)) << out;
    EXPECT_FALSE(mSystem.beginQuery(kEcho, 0, DBTest::recordOnly, -1));
    EXPECT_FALSE(mSystem.startup(0, mServer.host.c_str(), mServer.user.c_str(),
                                 mServer.password.c_str(), DBTest::kTestDatabase, mServer.port,
                                 kSmallQueue, kSmallQueue));
}

TEST_F(DBSystemTest, WorkerChoiceAndRefusedRequests) {
    ASSERT_TRUE(start(3));
    Int64 connections[3];
    for (Int32 w = 0; w < 3; ++w) {
        connections[w] = workerConnection(w);
        ASSERT_GT(connections[w], 0);
    }
    deliveries().clear();
    for (unsigned long i = 0; i < 4; ++i) ASSERT_TRUE(queueWhoAmI(-1, i));
    ASSERT_TRUE(pumpUntil(mSystem, 4));
    const Int32 expectedWorker[] = {1, 2, 0, 1};
    for (const DBTest::Delivery& d : deliveries()) {
        SCOPED_TRACE(d.customParam);
        ASSERT_EQ(4u, d.numbers.size());
        EXPECT_EQ(connections[expectedWorker[d.customParam]], d.numbers[1]);
    }

    EXPECT_FALSE(mSystem.beginQuery(kWhoAmI, 0, DBTest::recordOnly, 3));
    EXPECT_FALSE(mSystem.beginQuery(kWhoAmI, 0, DBTest::recordOnly, -2));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mSystem.beginQuery(42, 0, DBTest::recordOnly, -1));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Unknown statement id 42")) << out;
    // Parameters and endQuery without an open request are refused.
    EXPECT_FALSE(mSystem.addParamInteger(1));
    EXPECT_FALSE(mSystem.endQuery());

    EXPECT_FALSE(mSystem.registerStatement(kEcho, false, "SELECT 1"));
    deliveries().clear();
    ASSERT_TRUE(queueEcho(2, 9, 9));  // the first text of kEcho stayed
    ASSERT_TRUE(pumpUntil(mSystem, 1));
    EXPECT_TRUE(deliveries()[0].ok);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    mSystem.update();
    EXPECT_EQ(1u, deliveries().size());  // nothing for the refused requests
}

TEST_F(DBSystemTest, TypedParametersAndResults) {
    ASSERT_TRUE(start(1));
    ASSERT_TRUE(mSystem.beginQuery(kEcho, 77, DBTest::decodeEcho, -1));
    EXPECT_TRUE(mSystem.addParamInteger(-5));
    EXPECT_TRUE(mSystem.addParamBigInteger(-8589934592LL));
    EXPECT_TRUE(mSystem.addParamFloat(1.25f));
    EXPECT_TRUE(mSystem.addParamString("h\xc3\xa9llo"));
    EXPECT_TRUE(mSystem.addParamBlob("\0\1\2", 3));
    ASSERT_TRUE(mSystem.endQuery());
    EXPECT_EQ(4 + 8 + 4 + 6 + 3, mSystem.getTotalWriteSize());
    EXPECT_EQ(1, mSystem.getTotalQueryNum());
    ASSERT_TRUE(pumpUntil(mSystem, 1));
    const DBTest::Delivery& d = deliveries()[0];
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(77u, d.customParam);
    EXPECT_EQ(kEcho, d.statementID);
    EXPECT_EQ(std::this_thread::get_id(), d.thread);
    // 1 row: int, bigint, text length (with NUL), blob length; the status set; the end.
    const std::vector<Int64> numbers = {1, -5, -8589934592LL, 7, 3, 0, -1};
    EXPECT_EQ(numbers, d.numbers);
    ASSERT_EQ(2u, d.texts.size());
    EXPECT_EQ("h\xc3\xa9llo", d.texts[0]);
    EXPECT_EQ(std::string("\0\1\2", 3), d.texts[1]);
    ASSERT_EQ(1u, d.floats.size());
    EXPECT_FLOAT_EQ(1.25f, d.floats[0]);
    EXPECT_GT(mSystem.getTotalReadSize(), 28);
    EXPECT_EQ(0, mSystem.getCurQueryNum());
}

TEST_F(DBSystemTest, SeveralResultSetsAndNulls) {
    ASSERT_TRUE(start(1));
    ASSERT_TRUE(mSystem.beginQuery(kTwoSelects, 1, DBTest::decodeTwoSelects, -1));
    ASSERT_TRUE(mSystem.endQuery());
    ASSERT_TRUE(pumpUntil(mSystem, 1));
    const DBTest::Delivery& d = deliveries()[0];
    ASSERT_TRUE(d.ok);
    // First set: 2 rows (ids 1, 2). Second: 1 row, id 3 with a NULL text (length 1), NULL
    // blob (length 0), NULL big integer (0). Then the status set and the end marker.
    const std::vector<Int64> numbers = {2, 1, 2, 1, 3, 1, 0, 0, 0, -1};
    EXPECT_EQ(numbers, d.numbers);
    const std::vector<std::string> texts = {
        "first", std::string("\0\1\2\3\xff", 5), "second", "", "", ""};
    EXPECT_EQ(texts, d.texts);
    ASSERT_EQ(1u, d.floats.size());
    EXPECT_EQ(0.0f, d.floats[0]);
}

TEST_F(DBSystemTest, FailuresAreAnsweredOnceAndTheWorkerGoesOn) {
    ASSERT_TRUE(start(1));
    const Int64 connection = workerConnection(0);
    deliveries().clear();
    testing::internal::CaptureStdout();
    // A statement error, with and without rows.
    ASSERT_TRUE(mSystem.beginQuery(kFailIfNegative, 1, DBTest::recordOnly, 0));
    mSystem.addParamInteger(-1);
    ASSERT_TRUE(mSystem.endQuery());
    ASSERT_TRUE(mSystem.beginQuery(kFailIfNegativeNoRows, 2, DBTest::recordOnly, 0));
    mSystem.addParamInteger(-1);
    ASSERT_TRUE(mSystem.endQuery());
    // Too few parameters: one of five.
    ASSERT_TRUE(mSystem.beginQuery(kEcho, 3, DBTest::recordOnly, 0));
    mSystem.addParamInteger(1);
    ASSERT_TRUE(mSystem.endQuery());
    // A text that does not prepare; its parameter is skipped.
    ASSERT_TRUE(mSystem.beginQuery(kBroken, 4, DBTest::recordOnly, 0));
    mSystem.addParamString("skipped");
    ASSERT_TRUE(mSystem.endQuery());
    // A column type the layer cannot read.
    ASSERT_TRUE(mSystem.beginQuery(kUnreadable, 5, DBTest::recordOnly, 0));
    ASSERT_TRUE(mSystem.endQuery());
    // A callback that reads far past its result.
    ASSERT_TRUE(mSystem.beginQuery(kNoRows, 6, DBTest::readTooFar, 0));
    mSystem.addParamInteger(1);
    ASSERT_TRUE(mSystem.endQuery());
    // A text larger than any statement can take.
    std::string huge(Engine::DB::kParamAreaBytes, 'h');
    ASSERT_TRUE(mSystem.beginQuery(kEcho, 7, DBTest::recordOnly, 0));
    mSystem.addParamInteger(1);
    mSystem.addParamBigInteger(1);
    mSystem.addParamFloat(1);
    EXPECT_FALSE(mSystem.addParamString(huge.c_str()));
    mSystem.addParamBlob("", 0);
    ASSERT_TRUE(mSystem.endQuery());
    // And after all of them, requests that succeed.
    ASSERT_TRUE(mSystem.beginQuery(kNoRows, 8, DBTest::decodeCounts, 0));
    mSystem.addParamInteger(1);
    ASSERT_TRUE(mSystem.endQuery());
    ASSERT_TRUE(queueEcho(0, 9, 8));
    ASSERT_TRUE(pumpUntil(mSystem, 9));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mSystem.update();
    std::string out = testing::internal::GetCapturedStdout();

    ASSERT_EQ(9u, deliveries().size());  // each answered exactly once, never retried
    const bool expectedOk[] = {false, false, false, false, false, true, false, true, true};
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i + 1, deliveries()[i].customParam);
        EXPECT_EQ(expectedOk[i], deliveries()[i].ok);
    }
    EXPECT_NE(std::string::npos, out.find("negative value refused")) << out;
    EXPECT_NE(std::string::npos, out.find("Push param failed.")) << out;
    EXPECT_NE(std::string::npos, out.find("read past the end of its result")) << out;
    const std::vector<Int64> echoNumbers = {1, 8, Int64(8) << 33, 5, 2, 0, -1};
    EXPECT_EQ(echoNumbers, deliveries()[8].numbers);
    // A statement without rows: one empty result set and the end marker.
    EXPECT_EQ((std::vector<Int64>{0, -1}), deliveries()[7].numbers);
    // None of it cost the worker its connection.
    EXPECT_EQ(connection, workerConnection(0));
}

TEST_F(DBSystemTest, OrderWithinOneWorker) {
    ASSERT_TRUE(start(2));
    const unsigned long kCount = 60;
    for (unsigned long i = 0; i < kCount; ++i) {
        ASSERT_TRUE(i % 3 == 0 ? queueEcho(1, i, static_cast<Int32>(i)) : queueNoRows(1, i));
    }
    ASSERT_TRUE(pumpUntil(mSystem, kCount));
    for (unsigned long i = 0; i < kCount; ++i) {
        EXPECT_EQ(i, deliveries()[i].customParam);
        EXPECT_TRUE(deliveries()[i].ok);
        EXPECT_EQ(std::this_thread::get_id(), deliveries()[i].thread);
    }
    EXPECT_EQ(0, mSystem.getCurQueryNum());
}

// A worker prepares a statement once and runs it again for the requests after it: the
// preparations its own connection counts stay the same from one round to the next.
TEST_F(DBSystemTest, AStatementIsPreparedOncePerConnection) {
    ASSERT_TRUE(start(1));
    const unsigned long kRounds = 3;
    for (unsigned long i = 0; i < kRounds; ++i) {
        ASSERT_TRUE(queueEcho(0, 2 * i, static_cast<Int32>(i)));
        ASSERT_TRUE(mSystem.beginQuery(kPreparedCount, 2 * i + 1, DBTest::decodeOneBigInteger, 0) &&
                    mSystem.endQuery());
    }
    ASSERT_TRUE(pumpUntil(mSystem, 2 * kRounds));
    std::vector<Int64> counts;
    for (const DBTest::Delivery& d : deliveries()) {
        ASSERT_TRUE(d.ok);
        if (d.customParam % 2 == 1) counts.push_back(d.numbers.at(1));
    }
    ASSERT_EQ(kRounds, counts.size());
    EXPECT_GE(counts[0], 2);
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(counts[0], counts[2]);
}

TEST_F(DBSystemTest, IdleConnectionKilledIsReopenedAndTheRequestsRun) {
    ASSERT_TRUE(start(1));
    const Int64 before = workerConnection(0);
    ASSERT_GT(before, 0);
    AdminConnection admin(mServer);
    ASSERT_TRUE(killAndWait(admin, before));
    deliveries().clear();
    // Found closed before anything was sent: run after reconnecting, not failed.
    ASSERT_TRUE(queueEcho(0, 1, 5));
    ASSERT_TRUE(queueEcho(0, 2, 6));
    ASSERT_TRUE(pumpUntil(mSystem, 2));
    EXPECT_TRUE(deliveries()[0].ok);
    EXPECT_TRUE(deliveries()[1].ok);
    EXPECT_EQ(1u, deliveries()[0].customParam);
    EXPECT_EQ(5, deliveries()[0].numbers.at(1));
    const Int64 after = workerConnection(0);
    EXPECT_GT(after, 0);
    EXPECT_NE(before, after);
}

// A statement that was running when its connection was killed is answered as failed once
// and never run again; one registered safe to repeat is run again after reconnecting.
TEST_F(DBSystemTest, StatementKilledWhileRunningRunsAgainOnlyWhenSafeToRepeat) {
    ASSERT_TRUE(start(1));
    AdminConnection admin(mServer, DBTest::kTestDatabase);
    ASSERT_TRUE(admin.ok());
    struct Case {
        const char* name;
        Int32 statementID;
        const char* countSql;  // rows (or runs) of the tag so far
        bool ok;               // how the request is answered
        Int64 finalCount;
    };
    const Case cases[] = {
        {"once", kInsertThenSleep, "SELECT COUNT(*) FROM applied WHERE tag = '%s'", false, 1},
        {"once, read as rows", kInsertThenSleepRows,
         "SELECT COUNT(*) FROM applied WHERE tag = '%s'", false, 1},
        {"safe to repeat", kUpsertThenSleep,
         "SELECT COALESCE(SUM(runs), 0) FROM upserted WHERE tag = '%s'", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deliveries().clear();
        const Int64 connection = workerConnection(0);
        ASSERT_GT(connection, 0);
        deliveries().clear();
        const std::string tag = DBTest::uniqueName("killed");
        char count[160];
        std::snprintf(count, sizeof(count), c.countSql, tag.c_str());
        testing::internal::CaptureStdout();
        ASSERT_TRUE(queueTagged(c.statementID, 0, 1, tag, kSleepSeconds));
        // The row is stored and the call still sleeps: kill it from outside.
        const bool stored = waitForNumber(admin, count, 1);
        const bool killed = stored && killAndWait(admin, connection);
        const bool answered = pumpUntil(mSystem, 1);
        // A request queued behind it shows that the worker has moved on.
        const bool movedOn = workerConnection(0) > 0;
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(stored);
        ASSERT_TRUE(killed);
        ASSERT_TRUE(answered);
        ASSERT_TRUE(movedOn);
        ASSERT_EQ(2u, deliveries().size());  // the request once, then the probe
        EXPECT_EQ(c.ok, deliveries()[0].ok);
        EXPECT_EQ(c.finalCount, admin.queryNumber(count));
        if (!c.ok) {
            EXPECT_NE(std::string::npos, out.find("not run again")) << out;
        }
    }
}

// Inserts stream through four workers while each worker's connection is killed once under
// them: every acknowledged insert is stored exactly once, and none is stored twice.
TEST_F(DBSystemTest, StreamOfInsertsWithKilledConnectionsStoresEachOnce) {
    constexpr Int32 kWorkers = 4;
    constexpr Int32 kInserts = 3000;
    ASSERT_TRUE(start(kWorkers));
    Int64 connections[kWorkers];
    for (Int32 w = 0; w < kWorkers; ++w) {
        connections[w] = workerConnection(w);
        ASSERT_GT(connections[w], 0);
    }
    deliveries().clear();
    const std::string tag = DBTest::uniqueName("stream");
    for (Int32 i = 0; i < kInserts; ++i) {
        ASSERT_TRUE(mSystem.beginQuery(kInsertApplied, static_cast<unsigned long>(i),
                                       DBTest::recordOnly, i % kWorkers));
        mSystem.addParamString(tag.c_str());
        mSystem.addParamInteger(i);
        ASSERT_TRUE(mSystem.endQuery());
    }
    AdminConnection admin(mServer, DBTest::kTestDatabase);
    ASSERT_TRUE(admin.ok());
    // Kill worker w's connection once the stream has passed (w + 1) / 6 of its length.
    testing::internal::CaptureStdout();
    Int32 killed = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (deliveries().size() < static_cast<size_t>(kInserts) &&
           std::chrono::steady_clock::now() < until) {
        mSystem.update();
        if (killed < kWorkers &&
            deliveries().size() >= static_cast<size_t>((killed + 1) * kInserts / 6)) {
            admin.kill(connections[killed]);
            ++killed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(static_cast<size_t>(kInserts), deliveries().size()) << out;
    EXPECT_EQ(kWorkers, killed);

    std::vector<Int64> stored(kInserts, 0);
    const std::string sql = "SELECT seq FROM applied WHERE tag = '" + tag + "' ORDER BY seq";
    for (const std::string& seq : admin.queryColumn(sql.c_str())) {
        const Int32 i = std::stoi(seq);
        ASSERT_TRUE(i >= 0 && i < kInserts) << seq;
        ++stored[static_cast<size_t>(i)];
    }
    Int32 failed = 0;
    for (const DBTest::Delivery& d : deliveries()) {
        const Int64 copies = stored[d.customParam];
        SCOPED_TRACE(d.customParam);
        if (d.ok) {
            EXPECT_EQ(1, copies);
        } else {
            ++failed;
            EXPECT_LE(copies, 1);
        }
    }
    // A kill can cut short at most the one statement its worker was running.
    EXPECT_LE(failed, killed) << out;
}

TEST_F(DBSystemTest, ShutdownRunsWhatIsQueued) {
    ASSERT_TRUE(start(2));
    const std::string account = DBTest::uniqueName("drain");
    const Int32 kRows = 40;
    for (Int32 i = 0; i < kRows; ++i) ASSERT_TRUE(queueInsertLog(account, i));
    // No update(): shutdown itself must see the queue through.
    mSystem.shutdown();
    EXPECT_EQ(0, mSystem.getTotalDroppedQueryNum());
    AdminConnection admin(mServer, DBTest::kLogDatabase);
    std::string sql = "SELECT COUNT(*) FROM event_log WHERE account = '" + account + "'";
    EXPECT_EQ(kRows, admin.queryNumber(sql.c_str()));
    // Shut down: no worker is left to queue to.
    EXPECT_FALSE(mSystem.beginQuery(kInsertLog, 0, DBTest::recordOnly, 0));
}

// A queue that keeps moving is run to its end at shutdown, however far past the timeout and
// the grace time that takes: an orderly stop's saves are not dropped for being many.
TEST_F(DBSystemTest, ShutdownWaitsForAWorkerThatKeepsRunning) {
    ASSERT_TRUE(start(1));
    ASSERT_TRUE(mSystem.registerStatement(kSleep, false, "DO SLEEP(?)"));
    mSystem.setShutdownTimeout(0);
    // One second each: together longer than the grace time.
    const Int32 kRequests = 34;
    for (Int32 i = 0; i < kRequests; ++i) {
        ASSERT_TRUE(mSystem.beginQuery(kSleep, 0, DBTest::recordOnly, 0));
        mSystem.addParamInteger(1);
        ASSERT_TRUE(mSystem.endQuery());
    }
    const std::string account = DBTest::uniqueName("late");
    ASSERT_TRUE(queueInsertLog(account, 0));
    mSystem.shutdown();
    EXPECT_EQ(0, mSystem.getTotalDroppedQueryNum());
    AdminConnection admin(mServer, DBTest::kLogDatabase);
    std::string sql = "SELECT COUNT(*) FROM event_log WHERE account = '" + account + "'";
    EXPECT_EQ(1, admin.queryNumber(sql.c_str()));
}

TEST_F(DBSystemTest, ShutdownDropsAndCountsWhatCannotBeRun) {
    // A database of this test alone, dropped under the worker, so that it cannot reconnect.
    const std::string database = DBTest::uniqueName("gs_gone");
    AdminConnection admin(mServer);
    ASSERT_TRUE(admin.execute(("CREATE DATABASE " + database).c_str()));
    ASSERT_TRUE(mSystem.startup(1, mServer.host.c_str(), mServer.user.c_str(),
                                mServer.password.c_str(), database.c_str(), mServer.port,
                                kSmallQueue, kSmallQueue));
    ASSERT_TRUE(mSystem.registerStatement(kWhoAmI, true, "SELECT CAST(CONNECTION_ID() AS SIGNED)"));
    ASSERT_TRUE(mSystem.registerStatement(kNoRows, false, "DO ?"));
    const Int64 connection = workerConnection(0);
    ASSERT_GT(connection, 0);
    ASSERT_TRUE(admin.execute(("DROP DATABASE " + database).c_str()));
    ASSERT_TRUE(admin.kill(connection));
    for (unsigned long i = 0; i < 5; ++i) ASSERT_TRUE(queueNoRows(0, i));
    mSystem.setShutdownTimeout(300);
    testing::internal::CaptureStdout();
    const auto started = std::chrono::steady_clock::now();
    mSystem.shutdown();
    const auto took = std::chrono::steady_clock::now() - started;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(5, mSystem.getTotalDroppedQueryNum());
    EXPECT_NE(std::string::npos, out.find("Shutdown dropped 5 queued requests.")) << out;
    EXPECT_NE(std::string::npos, out.find("Reconnecting to db[")) << out;
    EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace DB
}  // namespace Engine
