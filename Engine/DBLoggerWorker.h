#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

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
    // Rows the ring holds when the first row comes.
    static constexpr size_t kFirstRingRows = 256;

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

    // Guarded by mOperationLock: the queued rows, oldest at mHead, in a ring that only grows
    // (to twice its size when a row finds it full). A row is copied into a slot rather than
    // into a piece of heap of its own, which the writer would hand back to the queuing
    // thread's part of the heap, one at a time and each under that part's lock.
    Mutex mOperationLock;
    std::vector<LogOperation> mRing;
    size_t mHead = 0;
    size_t mCount = 0;

    // Writer thread only: the head row, copied out of the ring to be written without the lock.
    LogOperation mRow{};

    // Shared between the owner and the writer
    std::atomic<bool> mNeedQuit{false};
    std::atomic<UInt64> mQuitDeadline{0};
    std::atomic<bool> mFinished{false};
    std::atomic<Int64> mDroppedNum{0};
    std::atomic<Int64> mShutdownDroppedNum{0};
};

}  // namespace Engine
