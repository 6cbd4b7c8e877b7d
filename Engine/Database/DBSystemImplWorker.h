#pragma once

#include <semaphore.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Database/DBPacket.h"
#include "Engine/Database/DBTypes.h"
#include "Engine/Mutex.h"
#include "Engine/Thread.h"
#include "Engine/Timer.h"
#include "Engine/Types.h"

namespace Engine {
namespace DB {

class Database;
class DBSystemImpl;
class Statement;

// One worker of the executor: a thread with its own connection that runs the requests of
// its queue one at a time, oldest first. The owner's thread builds a request in a private
// frame (beginRequest ... commitRequest) and copies it into the queue in one locked write;
// the worker thread takes each request out of the queue before talking to the database, so
// the owner never waits for a round trip.
class DBSystemImplWorker : public Thread {
public:
    explicit DBSystemImplWorker(DBSystemImpl* system);
    ~DBSystemImplWorker() override;

    // Owner's thread, before start(): stores the settings, makes the queue and connects.
    bool startup(const char* hostname, const char* username, const char* password,
                 const char* database, Int32 hostport, Int32 paramBufferSize);
    void run() override;

    // Owner's thread. False when the id is already registered (the first text stays).
    bool registerStatement(Int32 statementID, bool hasResult, const char* sqlString,
                           StatementRepeat repeat);
    // Opens a request frame in the owner's private frame; false for an unknown statement id.
    bool beginRequest(Int32 statementID, UInt64 customParam, DBSystemCallback callback);
    DBPacket& request() { return *mStaging; }
    // Copies the request into the queue. A request that cannot be built or that the queue
    // cannot take fails alone: the requests already queued are never put at risk.
    bool commitRequest();

    // Owner's thread: asks the worker to run what is queued and quit. Requests are dropped
    // only when the database cannot be reached for timeoutMs.
    void requestQuit(Int32 timeoutMs);
    bool isFinished() const { return mFinished.load(); }
    Int32 getQueryNum() const { return mQueryNum.load(); }
    Int32 getDroppedNum() const { return mDroppedNum.load(); }

    // Times a request is run again after it lost the connection before it is answered as
    // failed (a request that itself breaks the connection must not loop forever). Only a
    // request that cannot have reached the server, or one of a statement registered
    // SR_SafeToRepeat, is run again at all.
    static constexpr Int32 kMaxRunAttempts = 5;
    // Pause after each pass and between reconnection attempts, in ms.
    static constexpr UInt64 kPauseMs = 100;
    // Bytes of the buffer through which texts and blobs of a result pass.
    static constexpr Int32 kValueBufferSize = 2097152;

    struct StatementInfo {
        std::string mSqlString;
        bool mHasResult;
        StatementRepeat mRepeat;
    };

private:
    enum Outcome {
        Outcome_Answered,  // a result frame (ok or failed) was published
        Outcome_RunAgain,  // nothing published; run the request again after reconnecting
    };

    // Moves the oldest request of the queue into mRequestBytes; false when there is none.
    bool takeRequest();
    // Faults the queue's pages up to kReadyAhead bytes past its tail in, those not readied
    // yet: the owner's requests are then written to pages already there, instead of its
    // thread (a frame) faulting each fresh page in, which on a virtual machine takes
    // milliseconds for a 2 MiB page. The ring returns to its first pages whenever it empties,
    // so what a storm readied is used again by the next one.
    void readyQueuePages();
    // Runs the request in mRequestBytes.
    Outcome runRequest();
    // Writes the result sets of an executed statement after ok 1; false when they cannot
    // be read (the request then fails, or runs again when connectionLost is set).
    bool packResultSets(Statement& statement, Int32 statementID, bool& connectionLost);
    // A failed answer carries whether the connection was lost (DBSystem::lostConnection).
    void answer(Int32 statementID, UInt64 customParam, DBSystemCallback callback, bool ok,
                bool connectionLost = false);
    bool publishFrame();
    bool reconnectOnce();
    // Counts and removes every request still queued (shutdown without a database).
    void dropQueued();
    // Owner's thread: ends the worker's pause.
    void wake();
    // Sleeps up to kPauseMs; a queued request or a quit request wakes it at once.
    void pause();
    const StatementInfo* findStatement(Int32 statementID);
    // The statement of a registered id prepared on the current connection: prepared once
    // and kept for the requests after it; null when it does not prepare.
    Statement* preparedStatement(Int32 statementID, const StatementInfo& info);
    // Closes every kept statement (the connection they were prepared on is lost or closing).
    void forgetPrepared();

    struct StatementReleaser {
        void operator()(Statement* statement) const;
    };

    // Set at construction
    DBSystemImpl* const mSystem;

    // Set by startup, before the thread starts
    std::unique_ptr<DBPacket> mParamBuffer;
    std::string mHostname;
    std::string mUsername;
    std::string mPassword;
    std::string mDatabase;
    Int32 mHostport = 0;
    std::unique_ptr<Database> mDB;

    // Owner's thread only: the request being built
    std::unique_ptr<DBPacket> mStaging;

    // Registration (owner) and lookup (worker); node addresses never move
    Mutex mStatementLock;
    std::map<Int32, StatementInfo> mStatements;

    // Shared between the owner and the worker
    std::atomic<Int32> mQueryNum{0};
    std::atomic<bool> mNeedQuit{false};
    std::atomic<UInt64> mQuitDeadline{0};
    std::atomic<bool> mFinished{false};
    std::atomic<Int32> mDroppedNum{0};
    // Posted by the owner when a request is queued or quitting is asked for; waited on by
    // pause().
    sem_t mWake;

    // Readied by startup, then by the worker thread only: the queue's array and how far into
    // it the pages have been faulted in (none any more once the system refused).
    const char* mReadyData = nullptr;
    Int32 mReadySize = 0;
    Int64 mReadyEnd = 0;
    bool mReadyRefused = false;

    // Worker thread only
    std::vector<char> mRequestBytes;  // payload of the request being run
    bool mHasRequest = false;
    Int32 mRunAttempts = 0;
    std::vector<char> mTakeBuffer;
    std::unique_ptr<DBPacket> mRequest;  // mRequestBytes as a frame, for reading
    std::unique_ptr<DBPacket> mResult;   // the result frame being built
    std::vector<char> mValueBuffer;
    // The statements prepared on the current connection, by statement id.
    std::map<Int32, std::unique_ptr<Statement, StatementReleaser>> mPrepared;
    ConsoleLogger mLogger;
    Timer mTimer;
};

}  // namespace DB
}  // namespace Engine
