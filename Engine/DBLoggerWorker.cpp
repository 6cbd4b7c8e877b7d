/*
 * Inserts queued log rows into the database from a thread of its own. queue appends to a ring, and
 * run makes passes that either write from the head of the ring or reconnect, until it is asked to
 * quit. A row stays at the head until it is stored or given up, so one kept for another try also
 * keeps its place in the order. startup must succeed before the thread starts, because run uses
 * mDatabase without testing it.
 */
#include "Engine/DBLoggerWorker.h"

#include <algorithm>
#include <cstring>

#include "Engine/Database/Database.h"
#include "Engine/Database/Statement.h"
#include "Engine/ScopedLock.h"
#include "Engine/StringUtils.h"

namespace Engine {

const char* const DBLoggerWorker::kInsertSql = "call insertLog(?,?,?,?,?,?,?,?,?,?,?)";

DBLoggerWorker::DBLoggerWorker() : mConsole("DBLogger") {}

DBLoggerWorker::~DBLoggerWorker() {
    // The thread uses both the statement and the connection, so it is stopped first; the statement
    // then goes before the connection it was prepared on.
    stop();
    if (mLogStatement) mLogStatement->release();
    mLogStatement = nullptr;
    mDatabase.reset();
}

bool DBLoggerWorker::startup(const char* hostname, const char* username, const char* password,
                             const char* database, Int32 hostport, bool errorRetry) {
    mErrorRetry = errorRetry;
    if (!mDatabase) {
        mDatabase.reset(new DB::Database(hostname, username, password, database, hostport));
    }
    if (!mDatabase->connect()) return false;
    return prepareStatement();
}

// Also runs after each reconnection, replacing the earlier statement. On failure mLogStatement is
// null, which makes writeQueued try the preparation again.
bool DBLoggerWorker::prepareStatement() {
    if (mLogStatement) mLogStatement->release();
    mLogStatement = mDatabase->prepareStatement(kInsertSql);
    return mLogStatement != nullptr;
}

void DBLoggerWorker::queue(const LogOperation& operation) {
    ScopedLock lock(mOperationLock);
    // Also true for the ring without slots (0 == 0), so the first row allocates 256 slots before
    // any modulo by the ring's size.
    if (mCount == mRing.size()) {
        std::vector<LogOperation> grown(std::max(kFirstRingRows, mRing.size() * 2));
        // Unrolls the ring with the oldest row first. With 256 rows and mHead 10, slots 10 to 255
        // move to 0 to 245 and slots 0 to 9 to 246 to 255; the new row then goes to slot 256 of
        // 512.
        for (size_t i = 0; i < mCount; ++i) grown[i] = mRing[(mHead + i) % mRing.size()];
        mRing.swap(grown);
        mHead = 0;
    }
    mRing[(mHead + mCount) % mRing.size()] = operation;
    ++mCount;
}

size_t DBLoggerWorker::queueSize() {
    ScopedLock lock(mOperationLock);
    return mCount;
}

void DBLoggerWorker::requestQuit(Int32 timeoutMs) {
    // Stored before the flag: a writer that sees mNeedQuit also sees this deadline. In the other
    // order it could read the initial 0 and drop its queue at once.
    mQuitDeadline = mTimer.now() + static_cast<UInt64>(timeoutMs < 0 ? 0 : timeoutMs);
    mNeedQuit = true;
}

void DBLoggerWorker::dropHead() {
    ScopedLock lock(mOperationLock);
    if (mCount > 0) {
        mHead = (mHead + 1) % mRing.size();
        --mCount;
    }
    // The retries counted belong to the head row, so the next row starts with none.
    mConnectionRetries = 0;
}

void DBLoggerWorker::dropAll() {
    Int64 dropped = 0;
    {
        ScopedLock lock(mOperationLock);
        dropped = static_cast<Int64>(mCount);
        mHead = 0;
        mCount = 0;
    }
    // The lock is released by now, so the console output does not hold up queue().
    mDroppedNum += dropped;
    mShutdownDroppedNum += dropped;
    if (dropped > 0) {
        mConsole.error(
            "Dropped %lld queued log rows: database[%s:%s] could not be written at "
            "shutdown.",
            static_cast<long long>(dropped), mDatabase->getHostname(), mDatabase->getDatabase());
    }
}

void DBLoggerWorker::writeQueued() {
    for (Int32 written = 0; written < kRowsPerPass; ++written) {
        {
            ScopedLock lock(mOperationLock);
            if (mCount == 0) return;
            // A copy, because queue() may swap in a larger ring while the insert runs and a
            // pointer into the old one would dangle.
            mRow = mRing[mHead];
        }
        const LogOperation* row = &mRow;
        if (!mLogStatement) {
            mConsole.error("Can't create statement on database[%s:%s]!", mDatabase->getHostname(),
                           mDatabase->getDatabase());
            // Pauses only when preparing fails. Either way the row stays queued and run gets to
            // check the connection and the quit request.
            if (!prepareStatement()) mTimer.sleep(kRetryPauseMs);
            return;
        }
        DB::Statement& statement = *mLogStatement;
        statement.clearParams();
        // The order of these eleven calls must match the parameters of insertLog.
        statement.addParamInteger(row->mServerAccountID);
        statement.addParamString(row->mAccount);
        statement.addParamString(row->mName);
        statement.addParamInteger(row->mLevel);
        statement.addParamInteger(row->mVipLevel);
        statement.addParamInteger(row->mLogType);
        statement.addParamInteger(row->mParam0);
        statement.addParamInteger(row->mParam1);
        statement.addParamInteger(row->mParam2);
        statement.addParamInteger(row->mParam3);
        statement.addParamString(row->mParamDescription);
        if (statement.execute()) {
            dropHead();
            continue;
        }
        // The error echoes the row's texts and the row holds players' texts: both are written
        // escaped, so that neither can forge a log line.
        mConsole.error("%s", StringUtils::logText(statement.getError()).c_str());
        mConsole.error(
            "Log error data: %s",
            StringUtils::logText(row->mParamDescription,
                                 strnlen(row->mParamDescription, sizeof(row->mParamDescription)))
                .c_str());
        const bool lost = DB::Database::isConnectionError(statement.getErrNo());
        // A row whose insert never reached the server lost nothing but the connection: with
        // errorRetry it is written again after reconnecting (a bounded number of times). A
        // row the server may have started is never written twice: it is logged and dropped
        // like a row that the database refused, which would be refused again anyway.
        const bool unsent = lost && !statement.reachedServer();
        // Counts up only for unsent rows with errorRetry. Failures 1 to 4 return with the row
        // still at the head; the fifth falls through and drops it.
        if (unsent && mErrorRetry && ++mConnectionRetries < kMaxConnectionRetries) return;
        if (lost && !unsent) {
            mConsole.error(
                "The connection to database[%s:%s] was lost while the row was written; it may "
                "have been stored, so it is not written again.",
                mDatabase->getHostname(), mDatabase->getDatabase());
        }
        dropHead();
        ++mDroppedNum;
        // After a lost connection the pass ends so that run can reconnect; after a refused row it
        // goes on with the next one.
        if (lost) return;
    }
}

void DBLoggerWorker::reconnect() {
    mConsole.error("Mysql connection lost...");
    mConsole.error("%s", StringUtils::logText(mDatabase->getError()).c_str());
    mConsole.error("Reconnecting to mysql...");
    if (mDatabase->connect() && prepareStatement()) {
        mConsole.log("Connected to mysql...");
        return;
    }
    mTimer.sleep(kRetryPauseMs);
}

void DBLoggerWorker::run() {
    for (;;) {
        if (mDatabase->isConnected()) {
            writeQueued();
        } else {
            reconnect();
        }
        if (mNeedQuit) {
            if (queueSize() == 0) break;
            // A writer with a connection and a statement is never stuck, so it goes on writing a
            // long queue even past the deadline.
            const bool stuck = !mDatabase->isConnected() || !mLogStatement;
            if (stuck && mTimer.now() >= mQuitDeadline) {
                dropAll();
                break;
            }
            // Skips the pause between passes while the queue is being emptied for quitting.
            continue;
        }
        mTimer.sleep(kPassPauseMs);
    }
    // Set last, when the dropped counts are final: shutdown reads them as soon as it sees this
    // flag.
    mFinished = true;
}

}  // namespace Engine
