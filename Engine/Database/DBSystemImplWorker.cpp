#include "Engine/Database/DBSystemImplWorker.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Engine/Database/DBSystemImpl.h"
#include "Engine/Database/Database.h"
#include "Engine/Database/ResultSet.h"
#include "Engine/Database/Statement.h"
#include "Engine/ScopedLock.h"
#include "Engine/ServerHeap.h"
#include "Engine/StringUtils.h"

namespace Engine {
namespace DB {

namespace {

// Private frames start small and grow with the largest request or result seen.
constexpr int kPrivateFrameSize = 4096;
constexpr UInt64 kNanosecondsPerMs = 1000000;
constexpr UInt64 kNanosecondsPerSecond = 1000000000;
// How far past the queue's tail its pages are faulted in ahead of the owner's writes.
constexpr Int64 kReadyAhead = 8 * 1024 * 1024;
// Row count and end marker of the body of a successful request.
constexpr Int32 kEndMarker = -1;

struct ResultSetReleaser {
    void operator()(ResultSet* result) const { result->release(); }
};
typedef std::unique_ptr<ResultSet, ResultSetReleaser> ResultSetPtr;

}  // namespace

void DBSystemImplWorker::StatementReleaser::operator()(Statement* statement) const {
    statement->release();
}

DBSystemImplWorker::DBSystemImplWorker(DBSystemImpl* system)
    : mSystem(system),
      mStaging(new DBPacket(kPrivateFrameSize, true, false)),
      mRequest(new DBPacket(kPrivateFrameSize, true, false)),
      mResult(new DBPacket(kPrivateFrameSize, true, false)),
      mValueBuffer(static_cast<size_t>(kValueBufferSize)),
      mLogger("DBSystemWorker") {
    sem_init(&mWake, 0, 0);
}

DBSystemImplWorker::~DBSystemImplWorker() {
    stop();
    forgetPrepared();
    mDB.reset();
    sem_destroy(&mWake);
}

bool DBSystemImplWorker::startup(const char* hostname, const char* username, const char* password,
                                 const char* database, Int32 hostport, Int32 paramBufferSize) {
    mHostname = hostname ? hostname : "";
    mUsername = username ? username : "";
    mPassword = password ? password : "";
    mDatabase = database ? database : "";
    mHostport = hostport;
    mParamBuffer.reset(new DBPacket(paramBufferSize, true, true));
    // The worker takes whole frames under the ring's lock, so an emptied queue can start
    // again at its first pages (the owner's requests then stay on pages already touched).
    mParamBuffer->setRewindWhenEmpty(true);
    // The first stretch before the thread starts, so that the first requests find it there.
    readyQueuePages();
    mDB.reset(new Database(mHostname.c_str(), mUsername.c_str(), mPassword.c_str(),
                           mDatabase.c_str(), mHostport));
    if (!mDB->connect()) {
        mLogger.error("Connect to db[%s:%s] failed.", mHostname.c_str(), mDatabase.c_str());
        mLogger.error("%s", StringUtils::logText(mDB->getError()).c_str());
        return false;
    }
    return true;
}

bool DBSystemImplWorker::registerStatement(Int32 statementID, bool hasResult, const char* sqlString,
                                           StatementRepeat repeat) {
    if (!sqlString) return false;
    ScopedLock lock(mStatementLock);
    return mStatements.emplace(statementID, StatementInfo{sqlString, hasResult, repeat}).second;
}

const DBSystemImplWorker::StatementInfo* DBSystemImplWorker::findStatement(Int32 statementID) {
    ScopedLock lock(mStatementLock);
    auto found = mStatements.find(statementID);
    return found == mStatements.end() ? nullptr : &found->second;
}

Statement* DBSystemImplWorker::preparedStatement(Int32 statementID, const StatementInfo& info) {
    auto kept = mPrepared.find(statementID);
    if (kept != mPrepared.end()) {
        kept->second->clearParams();
        return kept->second.get();
    }
    Statement* statement = mDB->prepareStatement(info.mSqlString.c_str());
    if (statement) mPrepared[statementID].reset(statement);
    return statement;
}

void DBSystemImplWorker::forgetPrepared() { mPrepared.clear(); }

bool DBSystemImplWorker::beginRequest(Int32 statementID, UInt64 customParam,
                                      DBSystemCallback callback) {
    if (!findStatement(statementID)) {
        mLogger.error("Unknown statement id %d", statementID);
        return false;
    }
    // Built apart from the queue: a frame that fails (growth refused) sets the error flag of
    // the private frame only, which the next request clears. On the shared queue that flag
    // would stay set and stop the worker from taking any request after it.
    mStaging->clear();
    if (!mStaging->startPack(DBSystemImpl::kHeaderSize)) return false;
    *mStaging << statementID << customParam << callback;
    return true;
}

bool DBSystemImplWorker::commitRequest() {
    const bool built = mStaging->stopPack() != 0 && mStaging->havePacket(nullptr) != 0;
    Int32 size = 0;
    // The private frame starts at index 0 of its ring after clear(), so it never wraps.
    const char* payload = built ? mStaging->readData(size) : nullptr;
    // Counted before the commit so that shutdown never sees a queued request uncounted.
    ++mQueryNum;
    // Room for the whole frame, length field included, is reserved (or the call fails
    // cleanly), so the copy cannot fail part way and leave the queue's error flag set.
    bool queued = payload && mParamBuffer->startPack(size + DBPacket::kLengthWidth);
    if (queued) {
        mParamBuffer->packData(payload, size);
        queued = mParamBuffer->stopPack() != 0;
    }
    if (built) mStaging->stopRead();
    mStaging->clear();
    if (!queued) {
        --mQueryNum;
        mLogger.error("No more memory.");
    }
    if (queued) wake();
    return queued;
}

void DBSystemImplWorker::requestQuit(Int32 timeoutMs) {
    mQuitDeadline = mTimer.now() + static_cast<UInt64>(timeoutMs < 0 ? 0 : timeoutMs);
    mNeedQuit = true;
    wake();
}

void DBSystemImplWorker::wake() {
    // One pending post is enough to wake the worker: the count stays small however many
    // requests a busy worker is given.
    int pending = 0;
    if (sem_getvalue(&mWake, &pending) == 0 && pending > 0) return;
    sem_post(&mWake);
}

void DBSystemImplWorker::readyQueuePages() {
    if (mReadyRefused) return;
    const DBPacket::Span span = mParamBuffer->span();
    if (span.mData != mReadyData || span.mSize != mReadySize) {
        // A new array (the ring grew): none of it is readied yet.
        mReadyData = span.mData;
        mReadySize = span.mSize;
        mReadyEnd = 0;
    }
    const Int64 wanted = std::min<Int64>(Int64{span.mTail} + kReadyAhead, span.mSize);
    if (wanted <= mReadyEnd) return;
    if (!faultPagesIn(span.mData + mReadyEnd, static_cast<size_t>(wanted - mReadyEnd))) {
        // A kernel without the advice never takes it; an array the ring has just left may be
        // gone already, and the next call looks at the new one.
        if (errno == EINVAL) mReadyRefused = true;
        return;
    }
    mReadyEnd = wanted;
}

bool DBSystemImplWorker::takeRequest() {
    readyQueuePages();
    const UInt32 length = mParamBuffer->havePacket(nullptr);
    if (length == 0) return false;
    if (mTakeBuffer.size() < length) mTakeBuffer.resize(length);
    Int32 size = 0;
    const char* payload = mParamBuffer->readData(size, mTakeBuffer.data());
    if (payload) mRequestBytes.assign(payload, payload + size);
    mParamBuffer->stopRead();
    mHasRequest = payload != nullptr;
    mRunAttempts = 0;
    return true;
}

void DBSystemImplWorker::pause() {
    const UInt64 until = mTimer.now() + kPauseMs;
    while (!mNeedQuit && mParamBuffer->usedSize() == 0) {
        const UInt64 now = mTimer.now();
        if (now >= until) break;
        // Woken at once by a queued request; posts left from requests already taken only
        // make the loop look at the queue again.
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        const UInt64 waitNs =
            (until - now) * kNanosecondsPerMs + static_cast<UInt64>(deadline.tv_nsec);
        deadline.tv_sec += static_cast<time_t>(waitNs / kNanosecondsPerSecond);
        deadline.tv_nsec = static_cast<long>(waitNs % kNanosecondsPerSecond);
        sem_clockwait(&mWake, CLOCK_MONOTONIC, &deadline);
    }
}

bool DBSystemImplWorker::reconnectOnce() {
    // What was prepared on the lost connection does not exist on the next one.
    forgetPrepared();
    mLogger.error("Reconnecting to db[%s:%s]...", mHostname.c_str(), mDatabase.c_str());
    if (mDB->connect()) {
        mLogger.log("Connected to db[%s:%s].", mHostname.c_str(), mDatabase.c_str());
        return true;
    }
    mTimer.sleep(kPauseMs);
    return false;
}

void DBSystemImplWorker::run() {
    for (;;) {
        if (mDB->isConnected()) {
            // Every queued request, oldest first, until the queue is empty or the
            // connection is lost (the request then stays to be run again).
            for (;;) {
                if (!mHasRequest && !takeRequest()) break;
                if (!mHasRequest) {
                    // A frame too short to name its callback cannot be answered.
                    mLogger.error("Dropped a malformed request frame.");
                    --mQueryNum;
                    continue;
                }
                if (runRequest() == Outcome_RunAgain) break;
                mHasRequest = false;
                --mQueryNum;
            }
        } else {
            while (!mDB->isConnected()) {
                if (mNeedQuit && mTimer.now() >= mQuitDeadline) break;
                if (reconnectOnce()) break;
                if (mNeedQuit && !mHasRequest && mParamBuffer->usedSize() == 0) break;
            }
        }
        if (mNeedQuit) {
            const bool drained = !mHasRequest && mParamBuffer->usedSize() == 0;
            if (drained) break;
            if (!mDB->isConnected() && mTimer.now() >= mQuitDeadline) {
                dropQueued();
                break;
            }
            continue;
        }
        pause();
    }
    mQueryNum = 0;
    mFinished = true;
}

void DBSystemImplWorker::dropQueued() {
    Int32 dropped = mHasRequest ? 1 : 0;
    mHasRequest = false;
    while (takeRequest()) {
        mHasRequest = false;
        ++dropped;
    }
    mDroppedNum = dropped;
    if (dropped > 0) {
        mLogger.error("Dropped %d queued requests: db[%s:%s] could not be reached at shutdown.",
                      dropped, mHostname.c_str(), mDatabase.c_str());
    }
}

void DBSystemImplWorker::answer(Int32 statementID, UInt64 customParam, DBSystemCallback callback,
                                bool ok, bool connectionLost) {
    mResult->clear();
    if (!mResult->startPack(DBSystemImpl::kHeaderSize + 8)) return;
    *mResult << statementID << customParam << callback << static_cast<Int32>(ok ? 1 : 0);
    if (ok) {
        *mResult << static_cast<Int32>(0) << kEndMarker;
    } else {
        *mResult << static_cast<Int32>(connectionLost ? 1 : 0);
    }
    mResult->stopPack();
    publishFrame();
}

bool DBSystemImplWorker::publishFrame() {
    // The private frame starts at index 0 of its ring after clear(), so it never wraps.
    if (mResult->havePacket(nullptr) == 0) return false;
    Int32 size = 0;
    const char* payload = mResult->readData(size);
    bool published = payload && mSystem->publishResult(payload, size);
    mResult->stopRead();
    mResult->clear();
    if (!published) mLogger.error("No more memory.");
    return published;
}

bool DBSystemImplWorker::packResultSets(Statement& statement, Int32 statementID,
                                        bool& connectionLost) {
    ResultSetPtr result(statement.executeQuery());
    if (!result) {
        connectionLost = Database::isConnectionError(statement.getErrNo());
        if (!connectionLost)
            mLogger.error("%s", StringUtils::logText(statement.getError()).c_str());
        return false;
    }
    Int32 resultIndex = 0;
    while (result) {
        if (!result->bindResult()) {
            connectionLost = Database::isConnectionError(statement.getErrNo());
            if (!connectionLost) {
                mLogger.error(
                    "Result set %d of statement %d has a column the database layer cannot "
                    "read (type or width).",
                    resultIndex, statementID);
            }
            return false;
        }
        if (!result->hasResult()) {
            *mResult << static_cast<Int32>(0);
        } else {
            const Int32 rows = result->getRowNum();
            const Int32 fields = result->getFieldNum();
            *mResult << rows;
            Int32 written = 0;
            do {
                for (Int32 i = 0; i < fields; ++i) {
                    switch (result->getFieldType(i)) {
                        case RT_Integer:
                            *mResult << result->getInteger(i, 0);
                            break;
                        case RT_BigInteger:
                            *mResult << result->getBigInteger(i, 0);
                            break;
                        case RT_Float:
                            *mResult << result->getFloat(i, 0.0f);
                            break;
                        case RT_String:
                            mValueBuffer[0] = '\0';
                            result->getString(i, mValueBuffer.data(), kValueBufferSize);
                            mResult->packString(mValueBuffer.data());
                            break;
                        case RT_Blob: {
                            Int32 length =
                                result->getBlob(i, mValueBuffer.data(), kValueBufferSize);
                            mResult->packBlob(mValueBuffer.data(), static_cast<UInt32>(length));
                            break;
                        }
                        default:
                            return false;  // bindResult refuses every other type
                    }
                }
                ++written;
            } while (result->hasMoreRow());
            if (written != rows) {
                // A fetch failed part way: the rows written do not match their count.
                connectionLost = Database::isConnectionError(statement.getErrNo());
                if (!connectionLost)
                    mLogger.error("%s", StringUtils::logText(statement.getError()).c_str());
                return false;
            }
        }
        ++resultIndex;
        result.reset(statement.hasMoreResultSet());
    }
    if (statement.getErrNo() != 0) {
        // The execution failed part way, in a later result.
        connectionLost = Database::isConnectionError(statement.getErrNo());
        if (!connectionLost)
            mLogger.error("%s", StringUtils::logText(statement.getError()).c_str());
        return false;
    }
    *mResult << kEndMarker;
    return true;
}

DBSystemImplWorker::Outcome DBSystemImplWorker::runRequest() {
    // The request is read from a private copy so that it can be run again.
    mRequest->clear();
    if (!mRequest->startPack(static_cast<int>(mRequestBytes.size()))) return Outcome_Answered;
    mRequest->packData(mRequestBytes.data(), static_cast<int>(mRequestBytes.size()));
    mRequest->stopPack();
    mRequest->havePacket(nullptr);

    Int32 statementID = 0;
    UInt64 customParam = 0;
    DBSystemCallback callback = nullptr;
    *mRequest >> statementID >> customParam >> callback;
    if (mRequest->hasError()) {
        mLogger.error("Dropped a malformed request frame.");
        mRequest->clear();
        return Outcome_Answered;
    }
    ++mRunAttempts;
    const StatementInfo* info = findStatement(statementID);
    Statement* statement = info ? preparedStatement(statementID, *info) : nullptr;
    if (!statement) {
        mRequest->clear();
        // Nothing was executed: a request that lost its connection while preparing is
        // run again once the worker has reconnected.
        const bool lost = info && Database::isConnectionError(mDB->getErrNo());
        if (lost && mRunAttempts < kMaxRunAttempts) return Outcome_RunAgain;
        mLogger.error(
            "%s", info ? StringUtils::logText(mDB->getError()).c_str() : "Unknown statement id");
        answer(statementID, customParam, callback, false, lost);
        return Outcome_Answered;
    }

    // One parameter per placeholder; a request with too few fails alone.
    bool pushed = true;
    const Int32 paramNum = statement->getParamNum();
    for (Int32 i = 0; i < paramNum && pushed; ++i) {
        Int32 type = PT_Unknown;
        *mRequest >> type;
        if (mRequest->hasError()) {
            pushed = false;
            break;
        }
        switch (type) {
            case PT_Integer: {
                Int32 value = 0;
                *mRequest >> value;
                pushed = !mRequest->hasError() && statement->addParamInteger(value);
                break;
            }
            case PT_BigInteger: {
                Int64 value = 0;
                *mRequest >> value;
                pushed = !mRequest->hasError() && statement->addParamBigInteger(value);
                break;
            }
            case PT_Float: {
                float value = 0.0f;
                *mRequest >> value;
                pushed = !mRequest->hasError() && statement->addParamFloat(value);
                break;
            }
            case PT_String: {
                const char* text = mRequest->readString(nullptr);
                pushed = text && statement->addParamString(text);
                break;
            }
            case PT_Blob: {
                Int32 length = 0;
                const char* data = mRequest->readBlob(&length);
                pushed = !mRequest->hasError() && statement->addParamBlob(data, length);
                break;
            }
            default:
                pushed = false;
                break;
        }
    }
    // Extra parameters are skipped with the rest of the frame.
    mRequest->clear();
    if (!pushed) {
        mLogger.error("Push param failed.");
        answer(statementID, customParam, callback, false);
        return Outcome_Answered;
    }

    bool connectionLost = false;
    bool ok = false;
    mResult->clear();
    if (!mResult->startPack(DBSystemImpl::kHeaderSize + 4)) return Outcome_Answered;
    *mResult << statementID << customParam << callback << static_cast<Int32>(1);
    if (info->mHasResult) {
        ok = packResultSets(*statement, statementID, connectionLost);
    } else {
        ok = statement->execute();
        if (!ok) {
            connectionLost = Database::isConnectionError(statement->getErrNo());
            if (!connectionLost)
                mLogger.error("%s", StringUtils::logText(statement->getError()).c_str());
        } else {
            *mResult << static_cast<Int32>(0) << kEndMarker;
        }
    }
    // Whether the server may have started the statement: only a request that it cannot
    // have reached, or one whose second run changes nothing, is ever run again.
    const bool mayRunAgain = !statement->reachedServer() || info->mRepeat == SR_SafeToRepeat;
    if (ok && mResult->stopPack() != 0 && publishFrame()) return Outcome_Answered;
    mResult->clear();
    if (connectionLost) {
        if (mayRunAgain && mRunAttempts < kMaxRunAttempts) return Outcome_RunAgain;
        if (mayRunAgain) {
            mLogger.error("Statement %d lost the connection %d times; answered as failed.",
                          statementID, mRunAttempts);
        } else {
            mLogger.error(
                "Statement %d lost the connection while it ran on db[%s:%s]; it may have been "
                "applied, so it is answered as failed and not run again.",
                statementID, mHostname.c_str(), mDatabase.c_str());
        }
    } else if (ok) {
        mLogger.error("Result of statement %d is too large.", statementID);
    }
    answer(statementID, customParam, callback, false, connectionLost);
    return Outcome_Answered;
}

}  // namespace DB
}  // namespace Engine
