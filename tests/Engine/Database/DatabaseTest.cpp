/*
 * Runs the connection, statement and result classes against a live MySQL server, with one fresh
 * connection for each test, and skips the tests when the server settings are absent. A statement
 * is prepared on the connection, its placeholders are filled from left to right, and it is
 * executed. A result must be bound before its columns are read, and the statement then hands out
 * the result sets that follow. A second, administrative connection kills the first one from
 * outside, so that the tests can check how a loss is reported, what stays usable and when
 * reconnecting is needed.
 */
#include <errmsg.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Database/DBTypes.h"
#include "Engine/Database/Database.h"
#include "Engine/Database/ResultSet.h"
#include "Engine/Database/Statement.h"
#include "support/TestServer.h"

namespace Engine {
namespace DB {
namespace {

using DBTest::AdminConnection;
using DBTest::TestServer;

// Statements are given back through release(), not delete. unique_ptr skips its deleter for null,
// so a failed preparation needs no special case.
struct StatementReleaser {
    void operator()(Statement* statement) const { statement->release(); }
};
struct ResultSetReleaser {
    void operator()(ResultSet* result) const { result->release(); }
};
// Locals are destroyed in reverse order, so a result declared after its statement is released
// before it. Keep that order when adding tests.
typedef std::unique_ptr<Statement, StatementReleaser> StatementPtr;
typedef std::unique_ptr<ResultSet, ResultSetReleaser> ResultPtr;

class DatabaseTest : public ::testing::Test {
protected:
    // Both the skip and a failed ASSERT in SetUp() keep the test body from running, so the tests
    // can use mDb without checking it for null.
    void SetUp() override {
        if (!mServer.load()) GTEST_SKIP() << "GS_MYSQL_HOST/PORT/USER/PASSWORD not set";
        mDb.reset(new Database(mServer.host.c_str(), mServer.user.c_str(), mServer.password.c_str(),
                               DBTest::kTestDatabase, mServer.port));
        ASSERT_TRUE(mDb->connect()) << mDb->getError();
    }

    // Gives null when the text does not prepare, so callers assert on the pointer before using it.
    StatementPtr prepare(const char* sql) { return StatementPtr(mDb->prepareStatement(sql)); }

    // The server's id of mDb's connection.
    Int64 connectionId() {
        // Answers -1 on every failure, which is why callers test for a value above 0. It prepares
        // and runs a statement on mDb itself, so it also serves as the check that the connection
        // still works.
        StatementPtr statement = prepare("call whoAmI()");
        if (!statement) return -1;
        ResultPtr result(statement->executeQuery());
        if (!result || !result->bindResult() || !result->hasResult()) return -1;
        return result->getBigInteger(0, -1);
    }

    // Runs echoTyped with the given values and checks that one row comes back.
    ResultPtr echo(Statement& statement, Int32 i, Int64 big, float f, const char* text,
                   const char* blob, Int32 blobLength) {
        // Empties the placeholders so that one statement can be run again and again; without it
        // the sixth value of a second call would be refused.
        statement.clearParams();
        EXPECT_TRUE(statement.addParamInteger(i));
        EXPECT_TRUE(statement.addParamBigInteger(big));
        EXPECT_TRUE(statement.addParamFloat(f));
        EXPECT_TRUE(statement.addParamString(text));
        EXPECT_TRUE(statement.addParamBlob(blob, blobLength));
        ResultPtr result(statement.executeQuery());
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one. The caller has to check the pointer for null.
        EXPECT_TRUE(result) << statement.getError();
        if (result) {
            EXPECT_TRUE(result->bindResult());
            EXPECT_TRUE(result->hasResult());
            EXPECT_EQ(1, result->getRowNum());
        }
        return result;
    }

    // mDb is a pointer because it can only be built once mServer has loaded its settings. It
    // outlives the statements and results, which are locals of the test bodies.
    TestServer mServer;
    std::unique_ptr<Database> mDb;
};

TEST_F(DatabaseTest, ConnectTwiceKeepsTheConnection) {
    Int64 before = connectionId();
    ASSERT_GT(before, 0);
    // connect() on an open connection is refused rather than treated as success. The unchanged id
    // shows that no new connection was opened in its place.
    EXPECT_FALSE(mDb->connect());
    EXPECT_TRUE(mDb->isConnected());
    EXPECT_EQ(before, connectionId());
    EXPECT_STREQ(DBTest::kTestDatabase, mDb->getDatabase());
}

TEST_F(DatabaseTest, RefusedConnectionsAnswerFalse) {
    Database wrongPassword(mServer.host.c_str(), mServer.user.c_str(), "not-the-password",
                           DBTest::kTestDatabase, mServer.port);
    EXPECT_FALSE(wrongPassword.connect());
    EXPECT_FALSE(wrongPassword.isConnected());
    // A refused login is an answer from the server, so it does not count as a connection error.
    EXPECT_FALSE(Database::isConnectionError(wrongPassword.getErrNo()));
    // The password is never part of the reported error.
    EXPECT_EQ(nullptr, std::strstr(wrongPassword.getError(), "not-the-password"));

    Database unknownDatabase(mServer.host.c_str(), mServer.user.c_str(), mServer.password.c_str(),
                             "gs_no_such_database", mServer.port);
    EXPECT_FALSE(unknownDatabase.connect());
    EXPECT_EQ(nullptr, unknownDatabase.prepareStatement("SELECT 1"));
}

TEST_F(DatabaseTest, PingEveryThousandthCallNoticesAKilledConnection) {
    Int64 id = connectionId();
    // Nothing may use the connection between the kill and the loop below: a failing statement
    // would mark it down before the ping does.
    ASSERT_GT(id, 0);
    AdminConnection admin(mServer);
    ASSERT_TRUE(admin.kill(id));
    // The counter started at connect; only the 1000th call pings.
    for (int call = 1; call < 1000; ++call) ASSERT_TRUE(mDb->isConnected()) << call;
    // The loop made 999 calls, so this is the 1000th. The down state then stays until connect() is
    // called, as the next call shows.
    EXPECT_FALSE(mDb->isConnected());
    EXPECT_FALSE(mDb->isConnected());

    ASSERT_TRUE(mDb->connect());
    EXPECT_TRUE(mDb->isConnected());
    Int64 again = connectionId();
    EXPECT_GT(again, 0);
    EXPECT_NE(id, again);
}

TEST_F(DatabaseTest, LostConnectionFailsTheStatementAndMarksTheConnectionDown) {
    StatementPtr statement = prepare("SELECT id FROM sample WHERE id = ?");
    ASSERT_TRUE(statement);
    // Outlives the reconnection below and is released afterwards, with a result unread.
    StatementPtr survivor = prepare("call twoSelects()");
    ASSERT_TRUE(survivor);
    // The result sets of this call are still unread when connectionId() runs another statement.
    // MySQL takes no new command while results are pending, so they must be off the connection by
    // then.
    ResultPtr unread(survivor->executeQuery());
    ASSERT_TRUE(unread);
    Int64 id = connectionId();
    AdminConnection admin(mServer);
    ASSERT_TRUE(admin.kill(id));

    statement->clearParams();
    ASSERT_TRUE(statement->addParamInteger(1));
    EXPECT_EQ(nullptr, statement->executeQuery());
    EXPECT_TRUE(Database::isConnectionError(statement->getErrNo())) << statement->getErrNo();
    // This is the first isConnected() call since SetUp(), so no ping is due: the failed statement
    // itself marked the connection down.
    EXPECT_FALSE(mDb->isConnected());
    // Released while the connection is down; survivor covers the other case, a release after
    // reconnecting.
    statement.reset();

    ASSERT_TRUE(mDb->connect());
    EXPECT_GT(connectionId(), 0);
    // Handles of the closed connection stay refused after the reconnection. They are not moved
    // over to the new one, so callers have to prepare again.
    EXPECT_FALSE(unread->bindResult());
    EXPECT_EQ(nullptr, survivor->executeQuery());
    // The stale statement's failure does not mark the new connection down.
    EXPECT_TRUE(mDb->isConnected());
    // Releasing the stale handles must not touch the new connection, which the last connectionId()
    // confirms.
    unread.reset();
    survivor.reset();
    EXPECT_GT(connectionId(), 0);
}

// Whether a failed statement may have run decides whether running it again is safe: only a
// statement that cannot have reached the server answers false.
TEST_F(DatabaseTest, ReachedServerTellsWhetherAFailedStatementMayHaveRun) {
    AdminConnection admin(mServer, DBTest::kTestDatabase);
    ASSERT_TRUE(admin.ok());
    // Polls every 5 ms and gives up after 10 seconds, so a row that never appears fails the test
    // instead of hanging it.
    const auto waitFor = [&admin](const std::string& sql, Int64 value) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (admin.queryNumber(sql.c_str()) != value) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    // KILL can return before the server has closed the connection. Without the wait the next
    // statement might still be sent, and reachedServer() would answer true where the test needs
    // false.
    const auto killAndWait = [&](Int64 id) {
        return admin.kill(id) &&
               waitFor("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                           std::to_string(id),
                       0);
    };

    // A placeholder left unfilled: nothing is sent.
    StatementPtr statement = prepare("call failIfNegative(?)");
    ASSERT_TRUE(statement);
    EXPECT_FALSE(statement->execute());
    EXPECT_FALSE(statement->reachedServer());
    // The server refuses it: it ran.
    ASSERT_TRUE(statement->addParamInteger(-1));
    EXPECT_FALSE(statement->execute());
    // An error raised by the procedure still counts as reached, because the statement may have had
    // effects before it failed.
    EXPECT_TRUE(statement->reachedServer());

    // The idle connection was closed by the server: found before sending.
    statement->clearParams();
    ASSERT_TRUE(statement->addParamInteger(1));
    ASSERT_TRUE(killAndWait(connectionId()));
    // Past the moment after a preparation (connectionId prepares one) in which the
    // connection is taken as open without looking.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(statement->execute());
    // A false answer together with a connection error is the case in which a caller can reconnect
    // and run the statement again without doubling its effects.
    EXPECT_FALSE(statement->reachedServer());
    EXPECT_TRUE(Database::isConnectionError(statement->getErrNo())) << statement->getErrNo();
    EXPECT_FALSE(mDb->isConnected());
    ASSERT_TRUE(mDb->connect());
    // A statement of the closed connection cannot send anything.
    EXPECT_FALSE(statement->execute());
    // clearParams() was not called after the value was added, so this refusal is meant to come
    // from the closed connection and not from an unfilled placeholder.
    EXPECT_FALSE(statement->reachedServer());
    statement.reset();

    // Killed while it runs, after its row was stored: it ran.
    const std::string tag = DBTest::uniqueName("reached");
    StatementPtr slow = prepare("call insertThenSleep(?, ?)");
    ASSERT_TRUE(slow);
    ASSERT_TRUE(slow->addParamString(tag.c_str()));
    // The sleep of 30 seconds outlasts both waits of the killer thread, 10 seconds for the row and
    // 10 for the close, so the kill lands while the statement is still running.
    ASSERT_TRUE(slow->addParamFloat(30.0f));
    // Must be read before the thread starts: execute() below blocks on this same connection until
    // the kill.
    const Int64 id = connectionId();
    bool killed = false;
    // The thread uses only the admin connection, which this thread leaves alone until the join.
    std::thread killer([&] {
        killed =
            waitFor("SELECT COUNT(*) FROM applied WHERE tag = '" + tag + "'", 1) && killAndWait(id);
    });
    EXPECT_FALSE(slow->execute());
    // The join has to precede the ASSERT below: returning early with a joinable std::thread would
    // terminate the program. It also makes the write to killed visible here.
    killer.join();
    ASSERT_TRUE(killed);
    EXPECT_TRUE(slow->reachedServer());
    EXPECT_TRUE(Database::isConnectionError(slow->getErrNo())) << slow->getErrNo();
    EXPECT_FALSE(mDb->isConnected());
}

TEST_F(DatabaseTest, StatementErrorLeavesTheConnectionUp) {
    StatementPtr statement = prepare("call failIfNegative(?)");
    ASSERT_TRUE(statement);
    ASSERT_TRUE(statement->addParamInteger(-1));
    EXPECT_EQ(nullptr, statement->executeQuery());
    EXPECT_NE(0, statement->getErrNo());
    EXPECT_FALSE(Database::isConnectionError(statement->getErrNo()));
    EXPECT_NE(nullptr, std::strstr(statement->getError(), "negative value refused"));
    EXPECT_TRUE(mDb->isConnected());

    // The same statement object runs again after its error; only the refused value has to be
    // cleared.
    statement->clearParams();
    ASSERT_TRUE(statement->addParamInteger(4));
    ResultPtr result(statement->executeQuery());
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->bindResult());
    // bindResult() already stands on the first row, so a value can be read without a further step.
    EXPECT_EQ(4, result->getInteger(0, -1));
    EXPECT_EQ(nullptr, mDb->prepareStatement("SELECT FROM nowhere"));
    // A failed preparation leaves no statement to ask, so the error is read from the database
    // object.
    EXPECT_NE(0, mDb->getErrNo());
}

TEST_F(DatabaseTest, PlaceholdersAreFilledInOrderAndCounted) {
    StatementPtr statement = prepare("SELECT ?, ?, ?");
    ASSERT_TRUE(statement);
    EXPECT_EQ(3, statement->getParamNum());
    EXPECT_TRUE(statement->addParamInteger(1));
    EXPECT_TRUE(statement->addParamInteger(2));
    // Too few: refused before anything reaches the server.
    EXPECT_FALSE(statement->execute());
    EXPECT_EQ(CR_PARAMS_NOT_BOUND, statement->getErrNo());
    // The refused execute() kept the two values given so far, so this one fills the third
    // placeholder and the next is one too many.
    EXPECT_TRUE(statement->addParamInteger(3));
    EXPECT_FALSE(statement->addParamInteger(4));
    EXPECT_TRUE(statement->execute());
    statement->clearParams();
    for (Int32 i = 0; i < 3; ++i) EXPECT_TRUE(statement->addParamInteger(i));
    // Refused for want of a free placeholder, whatever the type of the value.
    EXPECT_FALSE(statement->addParamString("x"));
}

TEST_F(DatabaseTest, ParameterAreaBoundsOneValue) {
    StatementPtr statement = prepare("SELECT LENGTH(?)");
    ASSERT_TRUE(statement);
    // The area holds an 8-byte length word in front of every value; a 2 MiB script state
    // fits.
    const Int32 area = static_cast<Int32>(Engine::DB::kParamAreaBytes);
    ASSERT_GE(area, 2097152 + 8);
    std::vector<char> big(static_cast<size_t>(area), 'a');
    // With the 8-byte length word this value needs area + 1 bytes, one too many; the next fills
    // the area exactly. That it is accepted also shows that a refused value does not use up the
    // only placeholder.
    EXPECT_FALSE(statement->addParamBlob(big.data(), area - 7));
    EXPECT_TRUE(statement->addParamBlob(big.data(), area - 8));
    // Frees the placeholder, so that the refusals below come from the null pointers and the
    // negative length and not from a full statement.
    statement->clearParams();
    EXPECT_FALSE(statement->addParamBlob(nullptr, 3));
    EXPECT_FALSE(statement->addParamBlob(big.data(), -1));
    EXPECT_FALSE(statement->addParamString(nullptr));
}

TEST_F(DatabaseTest, EveryTypeRoundTrips) {
    StatementPtr statement = prepare("call echoTyped(?, ?, ?, ?, ?)");
    ASSERT_TRUE(statement);
    const char blob[] = {'\0', 'x', '\xff', '\0'};
    // The big value is 2^32 + 1, which a 32-bit copy would turn into 1. The blob starts and ends
    // with a zero byte, so code that stops at NUL would lose its content.
    ResultPtr row = echo(*statement, -5, 4294967297LL, 2.5f, "h\xc3\xa9llo", blob, 4);
    ASSERT_TRUE(row);
    ASSERT_EQ(5, row->getFieldNum());
    const ResultType types[] = {RT_Integer, RT_BigInteger, RT_Float, RT_String, RT_Blob};
    for (Int32 i = 0; i < 5; ++i) EXPECT_EQ(types[i], row->getFieldType(i)) << i;
    EXPECT_EQ(RT_Unknown, row->getFieldType(5));

    EXPECT_EQ(-5, row->getInteger(0, 0));
    EXPECT_EQ(-5, row->getBigInteger(0, 0));
    EXPECT_EQ(4294967297LL, row->getBigInteger(1, 0));
    EXPECT_EQ(1, row->getInteger(1, 0));  // the low 32 bits
    EXPECT_FLOAT_EQ(2.5f, row->getFloat(2, 0.0f));
    EXPECT_FLOAT_EQ(7.0f, row->getFloat(0, 7.0f));  // not a float column
    char text[32];
    // The text went without its NUL, so six bytes come back.
    EXPECT_EQ(6, row->getString(3, text, sizeof(text)));
    EXPECT_STREQ("h\xc3\xa9llo", text);
    char bytes[8];
    ASSERT_EQ(4, row->getBlob(4, bytes, sizeof(bytes)));
    EXPECT_EQ(0, std::memcmp(blob, bytes, 4));
    // A blob that does not fit is cut to the buffer and the answer is the number of bytes copied,
    // so 2 of 4 here. Unlike with getString(), no room is kept for a terminator.
    EXPECT_EQ(2, row->getBlob(4, bytes, 2));
    // A column index outside 0 to 4 gives the caller's default, and getString(), which takes none,
    // answers 0.
    EXPECT_EQ(9, row->getInteger(7, 9));
    EXPECT_EQ(9, row->getInteger(-1, 9));
    EXPECT_EQ(0, row->getString(5, text, sizeof(text)));

    // The status result of the call, then nothing.
    ResultPtr status(statement->hasMoreResultSet());
    ASSERT_TRUE(status);
    // Binding a set without columns succeeds, so callers tell the status set by hasResult() or
    // getFieldNum(), not by a failed bind.
    EXPECT_TRUE(status->bindResult());
    EXPECT_FALSE(status->hasResult());
    EXPECT_EQ(0, status->getFieldNum());
    EXPECT_EQ(nullptr, statement->hasMoreResultSet());

    // Empty values: an empty text and a blob of length 0.
    row = echo(*statement, 0, 0, 0.0f, "", blob, 0);
    // The second echo() ran while the first row and the status set were still held; the old row
    // was released only when the new one was assigned.
    ASSERT_TRUE(row);
    EXPECT_EQ(0, row->getString(3, text, sizeof(text)));
    EXPECT_STREQ("", text);
    EXPECT_EQ(0, row->getBlob(4, bytes, sizeof(bytes)));
}

TEST_F(DatabaseTest, GetStringCutsToTheBuffer) {
    StatementPtr statement = prepare("call echoTyped(?, ?, ?, ?, ?)");
    ASSERT_TRUE(statement);
    // An answer equal to the buffer length means the text was cut. With 8 bytes, "0123456789"
    // leaves 7 characters and a NUL and answers 8, while "abcdefg" just fits and answers 7. A
    // buffer of 1 holds only the NUL.
    struct Case {
        const char* value;
        Int32 bufferLength;
        Int32 answer;
        const char* copied;
    } cases[] = {
        {"0123456789", 8, 8, "0123456"}, {"abc", 8, 3, "abc"}, {"abcdefgh", 8, 8, "abcdefg"},
        {"abcdefg", 8, 7, "abcdefg"},    {"abc", 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ResultPtr row = echo(*statement, 1, 1, 1.0f, c.value, "", 0);
        ASSERT_TRUE(row);
        char buffer[16];
        // A nonzero fill, so that the terminator seen below must have been written by getString().
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(c.answer, row->getString(3, buffer, c.bufferLength));
        EXPECT_STREQ(c.copied, buffer);
    }
}

TEST_F(DatabaseTest, SeveralResultSetsWithNulls) {
    StatementPtr statement = prepare("call twoSelects()");
    ASSERT_TRUE(statement);
    ResultPtr first(statement->executeQuery());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->bindResult());
    EXPECT_EQ(2, first->getRowNum());
    ASSERT_TRUE(first->hasResult());
    char text[32];
    char bytes[8];
    EXPECT_EQ(1, first->getInteger(0, 0));
    EXPECT_EQ(5, first->getString(1, text, sizeof(text)));
    EXPECT_STREQ("first", text);
    ASSERT_EQ(5, first->getBlob(2, bytes, sizeof(bytes)));
    EXPECT_EQ(0, std::memcmp("\x00\x01\x02\x03\xff", bytes, 5));
    // hasMoreRow() does more than ask: it moves to the next row, and the getters read from there.
    ASSERT_TRUE(first->hasMoreRow());
    EXPECT_EQ(2, first->getInteger(0, 0));
    EXPECT_EQ(0, first->getBlob(2, bytes, sizeof(bytes)));
    EXPECT_FALSE(first->hasMoreRow());

    ResultPtr second(statement->hasMoreResultSet());
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->bindResult());
    ASSERT_TRUE(second->hasResult());
    EXPECT_EQ(3, second->getInteger(0, 0));
    // Every column of this row is NULL but the id.
    std::strcpy(text, "unchanged");
    // A NULL text answers 0 as an empty one does, but leaves the buffer untouched where an empty
    // text writes a NUL. Callers must not rely on the buffer after a 0.
    EXPECT_EQ(0, second->getString(1, text, sizeof(text)));
    EXPECT_STREQ("unchanged", text);
    EXPECT_EQ(0, second->getBlob(2, bytes, sizeof(bytes)));
    // For numbers NULL gives the caller's default, so a default outside the valid values is the
    // way to notice it.
    EXPECT_EQ(-7, second->getBigInteger(3, -7));
    EXPECT_FLOAT_EQ(0.5f, second->getFloat(4, 0.5f));
    EXPECT_EQ(-7, second->getInteger(3, -7));

    ResultPtr status(statement->hasMoreResultSet());
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->bindResult());
    EXPECT_FALSE(status->hasResult());
    EXPECT_EQ(nullptr, statement->hasMoreResultSet());
}

TEST_F(DatabaseTest, EmptyAndUnreadableResults) {
    StatementPtr empty = prepare("call sampleFrom(?)");
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty->addParamInteger(100));
    ResultPtr none(empty->executeQuery());
    ASSERT_TRUE(none);
    // No rows is not an error: the bind succeeds, and hasResult() is what tells that there is
    // nothing to read.
    EXPECT_TRUE(none->bindResult());
    EXPECT_EQ(0, none->getRowNum());
    EXPECT_FALSE(none->hasResult());
    EXPECT_FALSE(none->hasMoreRow());
    EXPECT_EQ(0, none->getInteger(0, 0));

    // A date and time, a double and a decimal: the server runs all three, and the refusal comes
    // only when the result is bound.
    for (const char* sql : {"SELECT NOW()", "SELECT 1.5e0", "SELECT CAST(1 AS DECIMAL(5,2))"}) {
        SCOPED_TRACE(sql);
        StatementPtr statement = prepare(sql);
        ASSERT_TRUE(statement);
        ResultPtr result(statement->executeQuery());
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->bindResult());
        EXPECT_FALSE(result->hasResult());
    }

    // Rows are bounded by the row area: ten wide text columns fit, thirty do not.
    for (int columns : {10, 30}) {
        SCOPED_TRACE(columns);
        // Columns count by declared width, not by the single character they hold. At four bytes a
        // character, ten need 640,000 bytes, which is below 1 MiB, and thirty need 1,920,000.
        std::string sql = "SELECT CAST('a' AS CHAR(16000))";
        for (int i = 1; i < columns; ++i) sql += ", CAST('b' AS CHAR(16000))";
        StatementPtr statement = prepare(sql.c_str());
        ASSERT_TRUE(statement);
        ResultPtr result(statement->executeQuery());
        ASSERT_TRUE(result);
        ASSERT_EQ(columns == 10, result->bindResult());
        if (columns == 10) {
            char text[4];
            EXPECT_EQ(RT_String, result->getFieldType(9));
            EXPECT_EQ(1, result->getString(9, text, sizeof(text)));
            EXPECT_STREQ("b", text);
        }
    }

    // A blob column is sized from the longest value of the stored result, not from its
    // declared length: a value over the 1 MiB row area reads whole beside a text column.
    {
        // A table of this connection only: the shared test database stays untouched.
        ASSERT_TRUE(mDb->execute(
            "CREATE TEMPORARY TABLE scriptState (id INT NOT NULL, data MEDIUMBLOB NOT NULL, "
            "note VARCHAR(8) NOT NULL)"));
        ASSERT_TRUE(mDb->execute(
            "INSERT INTO scriptState VALUES (1, REPEAT('x', 1500000), 'tail'), (2, '', 'b')"));
        StatementPtr statement = prepare("SELECT data, note FROM scriptState ORDER BY id");
        ASSERT_TRUE(statement);
        ResultPtr result(statement->executeQuery());
        ASSERT_TRUE(result);
        ASSERT_TRUE(result->bindResult());
        EXPECT_EQ(RT_Blob, result->getFieldType(0));
        // Larger than the stored 1,500,000 bytes, so the length read back is that of the value and
        // not a cut at the buffer.
        std::vector<char> value(2000000);
        EXPECT_EQ(1500000, result->getBlob(0, value.data(), static_cast<Int32>(value.size())));
        EXPECT_EQ('x', value[1499999]);
        char text[8];
        // Reading the column after the blob shows that the large value did not run over its
        // neighbour.
        EXPECT_EQ(4, result->getString(1, text, sizeof(text)));
        ASSERT_TRUE(result->hasMoreRow());
        // The blob space is sized for the longest row, but the length belongs to the current row:
        // 0 here, not the 1,500,000 of the row before.
        EXPECT_EQ(0, result->getBlob(0, value.data(), static_cast<Int32>(value.size())));
    }

    // A refused result set does not keep the next one from being read.
    StatementPtr mixed = prepare("call unreadableThenReadable()");
    ASSERT_TRUE(mixed);
    ResultPtr unreadable(mixed->executeQuery());
    ASSERT_TRUE(unreadable);
    EXPECT_FALSE(unreadable->bindResult());
    ResultPtr readable(mixed->hasMoreResultSet());
    ASSERT_TRUE(readable);
    ASSERT_TRUE(readable->bindResult());
    EXPECT_EQ(2, readable->getInteger(0, 0));
    // The connection stays usable.
    EXPECT_GT(connectionId(), 0);
}

TEST_F(DatabaseTest, UnreadResultsDoNotDisturbTheNextStatement) {
    {
        StatementPtr statement = prepare("call twoSelects()");
        ASSERT_TRUE(statement);
        ResultPtr first(statement->executeQuery());
        ASSERT_TRUE(first);
        // Released with both result sets unread.
    }
    StatementPtr noRows = prepare("call twoSelects()");
    ASSERT_TRUE(noRows);
    // Run as a statement without rows, twice: the result sets are drained each time.
    EXPECT_TRUE(noRows->execute()) << noRows->getError();
    // The second run would fail if the first had left a result set pending on the connection.
    EXPECT_TRUE(noRows->execute()) << noRows->getError();
    // Two statements in one text give two results, and both must be consumed before connectionId()
    // can run.
    EXPECT_TRUE(mDb->execute("DO 1; DO 2"));
    EXPECT_GT(connectionId(), 0);
}

TEST_F(DatabaseTest, ReleasedDatabaseAnswersNothing) {
    // Release is final: connect() does not reopen the object, and the getters fall back to -1 and
    // empty strings. The fixture still deletes it afterwards, so the destructor has to cope with
    // an earlier release().
    mDb->release();
    EXPECT_FALSE(mDb->isConnected());
    EXPECT_FALSE(mDb->connect());
    EXPECT_EQ(nullptr, mDb->prepareStatement("SELECT 1"));
    EXPECT_EQ(-1, mDb->getErrNo());
    EXPECT_STREQ("", mDb->getError());
    EXPECT_STREQ("", mDb->getPassword());
}

}  // namespace
}  // namespace DB
}  // namespace Engine
