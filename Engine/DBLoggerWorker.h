#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/Thread.h"
#include "Engine/Timer.h"
#include "Engine/Types.h"

namespace Engine {

namespace DB {
class Database;
class Statement;
}  // namespace DB

// One writer of the game-event log: a thread with its own connection that inserts the rows
// of its queue in order. queue() and the queue-size reads come from other threads (under
// mOperationLock); everything else runs on the writer thread once started.
class DBLoggerWorker : public Thread {
public:
    // One queued row; texts NUL-terminated within their fields.
    struct LogOperation {
        Int32 mServerAccountID;
        char mAccount[64];
        char mName[64];
        Int32 mLevel;
        Int32 mVipLevel;
        Int32 mLogType;
        Int32 mParam0;
        Int32 mParam1;
        Int32 mParam2;
        Int32 mParam3;
        char mParamDescription[512];
    };

    DBLoggerWorker();
    ~DBLoggerWorker() override;

    // Owner's thread, before start(): connects and prepares the insert statement.
    bool startup(const char* hostname, const char* username, const char* password,
                 const char* database, Int32 hostport, bool errorRetry);
    void run() override;

    // Any thread: appends a row (already cut to its fields).
    void queue(const LogOperation& operation);
    size_t queueSize();

    // Owner's thread: asks the writer to write what is queued and quit; rows are dropped
    // only when the database cannot be reached (or the statement prepared) for timeoutMs.
    void requestQuit(Int32 timeoutMs);
    bool isFinished() const { return mFinished.load(); }
    // Rows dropped for any reason, and those of them dropped by quitting unreachable.
    Int64 getDroppedNum() const { return mDroppedNum.load(); }
    Int64 getShutdownDroppedNum() const { return mShutdownDroppedNum.load(); }

    // The insert, with its eleven parameters in this order.
    static const char* const kInsertSql;
    // Rows written per pass at most, so that quitting and the connection are looked at.
    static constexpr Int32 kRowsPerPass = 256;
    // Times a row whose insert could not reach the server is tried again before it is
    // dropped. A row whose insert the server may have started is never tried again.
    static constexpr Int32 kMaxConnectionRetries = 5;
    // Pause at the end of every pass, in ms.
    static constexpr UInt64 kPassPauseMs = 1;
    // Pause after a failed reconnection or preparation, in ms.
    static constexpr UInt64 kRetryPauseMs = 100;

private:
    bool prepareStatement();
    // Writes up to kRowsPerPass rows.
    void writeQueued();
    void reconnect();
    void dropHead();
    void dropAll();

    // Set at construction
    ConsoleLogger mConsole;

    // Set by startup, before the thread starts; then writer thread only
    std::unique_ptr<DB::Database> mDatabase;
    DB::Statement* mLogStatement = nullptr;  // owned; released through Statement::release
    bool mErrorRetry = true;
    Int32 mConnectionRetries = 0;
    Timer mTimer;

    // Guarded by mOperationLock. Only the writer removes rows, and appending never moves
    // the head, so the writer reads the head row outside the lock.
    Mutex mOperationLock;
    std::deque<LogOperation> mOperations;

    // Shared between the owner and the writer
    std::atomic<bool> mNeedQuit{false};
    std::atomic<UInt64> mQuitDeadline{0};
    std::atomic<bool> mFinished{false};
    std::atomic<Int64> mDroppedNum{0};
    std::atomic<Int64> mShutdownDroppedNum{0};
};

}  // namespace Engine
