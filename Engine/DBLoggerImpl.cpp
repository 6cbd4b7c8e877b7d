/*
 * Spreads log rows over a set of writer threads and starts and stops that set as a whole. startup
 * adds the writers one by one, log cuts a row to its fields and hands it to the next writer in
 * turn, and shutdown asks them all to quit before it waits for each. log takes rows only while
 * mWorkers holds exactly mWorkerNum writers.
 */
#include "Engine/DBLoggerImpl.h"

#include <cstring>

#include "Engine/DBLoggerWorker.h"

namespace Engine {

namespace {

// Shutdown looks at the writers this often, in ms.
constexpr UInt64 kShutdownPollMs = 1;

// Copies text into a field of fieldSize bytes with its NUL. A cut never splits a UTF-8
// character: a partial character would make the database refuse the whole row.
void copyField(char* field, size_t fieldSize, const char* text) {
    size_t length = std::strlen(text);
    // The NUL needs a byte too, so a 64-byte text does not fit a 64-byte field.
    if (length >= fieldSize) {
        length = fieldSize - 1;
        // Step back over continuation bytes (10xxxxxx) to the start of the cut character,
        // and drop it when its bytes do not all fit.
        size_t start = length;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        // With a 64-byte field and a 3-byte character at bytes 62 to 64, length is 63, start steps
        // back to 62 and 62 bytes are kept. When byte 63 begins a character, start stays at 63 and
        // nothing more is cut.
        if (start < length) length = start;
    }
    std::memcpy(field, text, length);
    field[length] = '\0';
}

}  // namespace

DBLoggerImpl::DBLoggerImpl() : mConsole("DBLogger") {}

DBLoggerImpl::~DBLoggerImpl() { shutdown(); }

bool DBLoggerImpl::startup(Int32 workerNum, const char* hostname, const char* username,
                           const char* password, const char* database, Int32 hostport,
                           bool errorRetry) {
    if (workerNum < 1 || !mWorkers.empty()) return false;
    mWorkerNum = workerNum;
    for (Int32 i = 0; i < workerNum; ++i) {
        std::unique_ptr<DBLoggerWorker> worker(new DBLoggerWorker());
        const bool started =
            worker->startup(hostname, username, password, database, hostport, errorRetry) &&
            worker->start();
        if (!started) {
            // Stops the writers started before this one; the failed one is not in mWorkers and is
            // destroyed by its own pointer.
            shutdown();
            return false;
        }
        mWorkers.push_back(std::move(worker));
    }
    return true;
}

void DBLoggerImpl::log(Int32 serverAccountID, const char* account, const char* name, Int32 level,
                       Int32 vipLevel, Int32 type, Int32 param0, Int32 param1, Int32 param2,
                       Int32 param3, const char* paramDescription) {
    // Before startup both counts are 0 and match, so the empty test is what keeps the modulo below
    // from dividing by zero.
    if (mWorkers.empty() || static_cast<Int32>(mWorkers.size()) != mWorkerNum) return;
    // With three writers the turns go 1, 2, 0. A row dropped for a null account or name still uses
    // up its turn.
    mCurWorker = (mCurWorker + 1) % mWorkerNum;
    if (!account || !name) return;
    DBLoggerWorker::LogOperation row;
    row.mServerAccountID = serverAccountID;
    copyField(row.mAccount, sizeof(row.mAccount), account);
    copyField(row.mName, sizeof(row.mName), name);
    row.mLevel = level;
    row.mVipLevel = vipLevel;
    row.mLogType = type;
    row.mParam0 = param0;
    row.mParam1 = param1;
    row.mParam2 = param2;
    row.mParam3 = param3;
    copyField(row.mParamDescription, sizeof(row.mParamDescription),
              paramDescription ? paramDescription : "");
    mWorkers[static_cast<size_t>(mCurWorker)]->queue(row);
}

Int64 DBLoggerImpl::getDroppedRowNum() const {
    Int64 sum = 0;
    // The counts live in the writers, so the sum returns to 0 once shutdown has cleared them.
    for (const auto& worker : mWorkers) sum += worker->getDroppedNum();
    return sum;
}

void DBLoggerImpl::shutdown() {
    if (mWorkers.empty()) return;
    mConsole.log("Waiting for log system shutdown...");
    // All writers are asked before any is waited for, so they empty their queues side by side.
    for (auto& worker : mWorkers) worker->requestQuit(mShutdownTimeoutMs);
    // One limit for the whole set: with the defaults 10000 + 30000, 40 seconds from here, however
    // many writers there are.
    const UInt64 giveUp = mTimer.now() + static_cast<UInt64>(mShutdownTimeoutMs) + kShutdownGraceMs;
    Int64 dropped = 0;
    for (auto& worker : mWorkers) {
        while (!worker->isFinished() && mTimer.now() < giveUp) mTimer.sleep(kShutdownPollMs);
        // A writer that has not finished has no final count, so the rows still in its queue are
        // counted instead.
        dropped += worker->isFinished() ? worker->getShutdownDroppedNum()
                                        : static_cast<Int64>(worker->queueSize());
        worker->stop();
        mTimer.sleep(kShutdownPollMs);
    }
    mWorkers.clear();
    if (dropped > 0) {
        mConsole.error("Log system shutdown dropped %lld rows.", static_cast<long long>(dropped));
    }
    mWorkerNum = 0;
    mCurWorker = 0;
}

}  // namespace Engine
