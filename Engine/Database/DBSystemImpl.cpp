/*
 * Spreads prepared-statement requests over a set of workers and brings the results back to the
 * owner's thread. beginQuery picks a worker and opens a frame there, the addParam calls append
 * type-tagged values, and endQuery commits the frame to that worker's queue. Workers push finished
 * frames through publishResult into one shared stream, which update empties frame by frame,
 * calling each callback. Startup has to succeed before statements are registered, and a statement
 * has to be registered before a request can name it. Shutdown returns the object to its unstarted
 * state but keeps the running totals and the timeout.
 */
#include "Engine/Database/DBSystemImpl.h"

#include <algorithm>
#include <cstring>

#include "Engine/Database/DBSystemImplWorker.h"
#include "Engine/Timer.h"

namespace Engine {
namespace DB {

namespace {

// The delivery copy starts small and grows with the largest result.
constexpr int kDeliverySize = 4096;
// Shutdown looks at the workers this often, in ms.
constexpr UInt64 kShutdownPollMs = 1;

}  // namespace

DBSystemImpl::DBSystemImpl() : mLogger("DBSystem") {}

// Harmless after an explicit shutdown: with no workers left, the call only resets the two packets.
DBSystemImpl::~DBSystemImpl() { shutdown(); }

bool DBSystemImpl::startup(Int32 workerNum, const char* hostname, const char* username,
                           const char* password, const char* database, Int32 hostport,
                           Int32 paramBufferSize, Int32 resultBufferSize) {
    // A second startup is refused while workers exist. After a shutdown it is accepted, but the
    // new workers know no statements, so these have to be registered again.
    if (!mWorkers.empty() || workerNum < 1 || paramBufferSize < 1 || resultBufferSize < 1) {
        return false;
    }
    // Created before any worker starts, because workers publish into it from their own threads.
    mResultBuffer.reset(new DBPacket(resultBufferSize, true, true));
    // Results are taken as whole frames under the ring's lock: an emptied ring starts again
    // at its first pages instead of touching all of its capacity.
    mResultBuffer->setRewindWhenEmpty(true);
    mDelivery.reset(new DBPacket(kDeliverySize, true, false));
    for (Int32 i = 0; i < workerNum; ++i) {
        std::unique_ptr<DBSystemImplWorker> worker(new DBSystemImplWorker(this));
        if (!worker->startup(hostname, username, password, database, hostport, paramBufferSize) ||
            !worker->start()) {
            // Only the workers already in the list are shut down here; the one that failed is
            // still held by the local pointer and is destroyed on return.
            mWorkerNum = static_cast<Int32>(mWorkers.size());
            shutdown();
            return false;
        }
        mWorkers.push_back(std::move(worker));
    }
    mWorkerNum = workerNum;
    return true;
}

// A negative value counts as 0. The setting is read when shutdown starts and stays in force for a
// later startup.
void DBSystemImpl::setShutdownTimeout(Int32 ms) { mShutdownTimeoutMs = ms < 0 ? 0 : ms; }

void DBSystemImpl::shutdown() {
    if (mWorkers.empty()) {
        mResultBuffer.reset();
        mDelivery.reset();
        return;
    }
    // Every worker drains at the same time, so the whole shutdown takes one timeout at most.
    for (auto& worker : mWorkers) worker->requestQuit(mShutdownTimeoutMs);
    Timer timer;
    // With the default timeout this is 10000 + 30000 = 40000 ms from now. The limit is shared by
    // all workers and only ever moves later, as progress is seen.
    UInt64 giveUp = timer.now() + static_cast<UInt64>(mShutdownTimeoutMs) + kShutdownGraceMs;
    Int64 dropped = 0;
    for (auto& worker : mWorkers) {
        // A worker that still runs requests is waited for, however long its queue: only one
        // that finished none for the grace time is given up (a worker that cannot reach the
        // database drops its queue itself once the timeout has passed).
        Int32 left = worker->getQueryNum();
        while (!worker->isFinished() && timer.now() < giveUp) {
            timer.sleep(kShutdownPollMs);
            const Int32 now = worker->getQueryNum();
            if (now < left) {
                left = now;
                giveUp = std::max<UInt64>(giveUp, timer.now() + kShutdownGraceMs);
            }
        }
        if (!worker->isFinished()) {
            mLogger.error("A database worker did not finish in time; %d requests are lost.",
                          worker->getQueryNum());
            // An unfinished worker still has its requests in its counter, while one that gave up
            // has zeroed it and reports them through getDroppedNum, so both are added.
            dropped += worker->getQueryNum();
        }
        dropped += worker->getDroppedNum();
        worker->stop();
    }
    mWorkers.clear();
    if (dropped > 0) {
        mLogger.error("Shutdown dropped %lld queued requests.", static_cast<long long>(dropped));
    } else {
        mLogger.log("Shutdown ran every queued request.");
    }
    mTotalDroppedQueryNum += dropped;
    mResultBuffer.reset();
    mDelivery.reset();
    mWorkerNum = 0;
    mCurWorker = 0;
    mWorkerCounter = 0;
    // A request still open is abandoned: its worker is gone, and a set flag would let openWorker
    // index an empty list.
    mQueryOpen = false;
}

bool DBSystemImpl::registerStatement(Int32 statementID, bool hasResult, const char* sqlString,
                                     StatementRepeat repeat) {
    if (mWorkers.empty()) return false;
    bool all = true;
    // The worker is called before "&& all" is evaluated, so a refusal by one does not keep the
    // statement from the rest.
    for (auto& worker : mWorkers)
        all = worker->registerStatement(statementID, hasResult, sqlString, repeat) && all;
    return all;
}

bool DBSystemImpl::beginQuery(Int32 statementID, UInt64 customParam, DBSystemCallback callback,
                              Int32 workerID) {
    if (mWorkerNum < 1) return false;
    if (mQueryOpen) {
        // One request is built at a time: a second would leave the open one unfinished.
        mLogger.error("beginQuery for statement %d while a request is open.", statementID);
        return false;
    }
    Int32 index = workerID;
    if (workerID == -1) {
        // Advanced before use: with three workers the first automatic requests go to 1, 2, 0, then
        // 1 again.
        mWorkerCounter = (mWorkerCounter + 1) % mWorkerNum;
        index = mWorkerCounter;
    }
    mCurWorker = index;
    if (index < 0 || index >= mWorkerNum) return false;
    // On failure the request stays closed and uncounted, so the caller can begin another at once.
    if (!mWorkers[static_cast<size_t>(index)]->beginRequest(statementID, customParam, callback)) {
        return false;
    }
    mQueryOpen = true;
    ++mTotalQueryNum;
    return true;
}

// The index is trusted only while a request is open; beginQuery stores it before its range check,
// but sets the flag only after that check has passed.
DBSystemImplWorker* DBSystemImpl::openWorker() {
    return mQueryOpen ? mWorkers[static_cast<size_t>(mCurWorker)].get() : nullptr;
}

bool DBSystemImpl::addParamInteger(Int32 value) {
    DBSystemImplWorker* worker = openWorker();
    if (!worker) return false;
    // The unsigned cast keeps the bit pattern, so -1 travels as 0xFFFFFFFF and the worker reads it
    // back as -1.
    worker->request().packTyped(static_cast<Int32>(PT_Integer), static_cast<UInt32>(value));
    // Counts the 4 value bytes only, not the type tag.
    mTotalWriteSize += sizeof(value);
    return true;
}

bool DBSystemImpl::addParamBigInteger(Int64 value) {
    DBSystemImplWorker* worker = openWorker();
    if (!worker) return false;
    worker->request().packTyped(static_cast<Int32>(PT_BigInteger), static_cast<UInt64>(value));
    mTotalWriteSize += sizeof(value);
    return true;
}

bool DBSystemImpl::addParamFloat(float value) {
    DBSystemImplWorker* worker = openWorker();
    if (!worker) return false;
    worker->request() << static_cast<Int32>(PT_Float) << value;
    mTotalWriteSize += sizeof(value);
    return true;
}

bool DBSystemImpl::refuseParam(DBSystemImplWorker& worker, Int64 length) {
    mLogger.error("A parameter of %lld bytes does not fit in the %d-byte parameter area.",
                  static_cast<long long>(length), kMaxParamBytes);
    // The request stays open and endQuery is still needed. When the worker reads this tag for a
    // placeholder, it stops binding and answers with ok false, so the callback still runs.
    worker.request() << static_cast<Int32>(PT_Unknown);
    return false;
}

bool DBSystemImpl::addParamString(const char* value) {
    DBSystemImplWorker* worker = openWorker();
    if (!worker) return false;
    // Null is sent as an empty text, not as an SQL NULL.
    if (!value) value = "";
    const size_t length = std::strlen(value);
    if (length > static_cast<size_t>(kMaxParamBytes)) {
        return refuseParam(*worker, static_cast<Int64>(length));
    }
    worker->request() << static_cast<Int32>(PT_String);
    worker->request().packString(value);
    mTotalWriteSize += static_cast<Int64>(length);
    return true;
}

bool DBSystemImpl::addParamBlob(const char* data, Int32 length) {
    DBSystemImplWorker* worker = openWorker();
    if (!worker) return false;
    // Done before the size check and the unsigned cast, so a negative length never turns into a
    // huge one.
    if (length < 0 || (!data && length > 0)) length = 0;
    if (length > kMaxParamBytes) return refuseParam(*worker, length);
    worker->request() << static_cast<Int32>(PT_Blob);
    worker->request().packBlob(data, static_cast<unsigned int>(length));
    mTotalWriteSize += length;
    return true;
}

bool DBSystemImpl::endQuery() {
    DBSystemImplWorker* worker = openWorker();
    if (!worker) return false;
    // Closed before the commit, so a failed commit does not block the next beginQuery. Such a
    // request counts in both the total and the failed number, and its callback is never called.
    mQueryOpen = false;
    if (!worker->commitRequest()) {
        ++mTotalFailedQueryNum;
        return false;
    }
    return true;
}

// On false the worker reports the statement's result as too large and tries to publish a short
// failure answer instead.
bool DBSystemImpl::publishResult(const char* payload, Int32 size) {
    // Room for the whole frame, length field included, is reserved (or the call fails
    // cleanly): a copy failing part way would leave the shared stream's error flag set and
    // stop every later delivery.
    if (!mResultBuffer->startPack(size + DBPacket::kLengthWidth)) return false;
    mResultBuffer->packData(payload, size);
    return mResultBuffer->stopPack() != 0;
}

void DBSystemImpl::update() {
    if (!mResultBuffer) return;
    for (;;) {
        const UInt32 length = mResultBuffer->havePacket(nullptr);
        if (length == 0) break;
        // Scratch space for readData, sized for the whole frame; it grows to the largest frame and
        // is kept between calls.
        if (mDeliveryBuffer.size() < length) mDeliveryBuffer.resize(length);
        Int32 size = 0;
        const char* payload = mResultBuffer->readData(size, mDeliveryBuffer.data());
        mDelivery->clear();
        bool copied = payload && mDelivery->startPack(size);
        if (copied) {
            mDelivery->packData(payload, size);
            copied = mDelivery->stopPack() != 0;
        }
        // The frame is released before the callback runs, so workers can go on publishing
        // meanwhile.
        mResultBuffer->stopRead();
        mTotalReadSize += length;
        if (!copied || mDelivery->havePacket(nullptr) == 0) {
            mLogger.error("No more memory.");
            mDelivery->clear();
            continue;
        }
        Int32 statementID = 0;
        UInt64 customParam = 0;
        DBSystemCallback callback = nullptr;
        // Anything but 1 is delivered as failure. These four fields take 4 + 8 + 8 + 4 = 24 bytes,
        // and the callback continues reading right behind them.
        Int32 ok = 0;
        *mDelivery >> statementID >> customParam >> callback >> ok;
        // A frame too short for its header sets the error flag, and then the callback just read is
        // not called.
        if (callback && !mDelivery->hasError()) {
            callback(ok == 1, static_cast<unsigned long>(customParam), statementID, *mDelivery);
        }
        if (mDelivery->hasError()) {
            mLogger.error("Callback of statement %d read past the end of its result.", statementID);
        }
        mDelivery->clear();
    }
}

// A worker lowers its count after publishing the answer, so the sum can be 0 while results still
// wait for update.
Int64 DBSystemImpl::getCurQueryNum() const {
    Int64 sum = 0;
    for (const auto& worker : mWorkers) sum += worker->getQueryNum();
    return sum;
}

}  // namespace DB
}  // namespace Engine
