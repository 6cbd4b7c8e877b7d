#pragma once

#include <memory>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Timer.h"
#include "Engine/Types.h"

namespace Engine {

class DBLoggerWorker;

// The writers behind DBLogger. Owner's thread, except log(), which belongs to the one thread
// that logs.
class DBLoggerImpl {
public:
    DBLoggerImpl();
    ~DBLoggerImpl();
    DBLoggerImpl(const DBLoggerImpl&) = delete;
    DBLoggerImpl& operator=(const DBLoggerImpl&) = delete;

    bool startup(Int32 workerNum, const char* hostname, const char* username, const char* password,
                 const char* database, Int32 hostport, bool errorRetry);
    void log(Int32 serverAccountID, const char* account, const char* name, Int32 level,
             Int32 vipLevel, Int32 type, Int32 param0, Int32 param1, Int32 param2, Int32 param3,
             const char* paramDescription);
    void setShutdownTimeout(Int32 ms) { mShutdownTimeoutMs = ms < 0 ? 0 : ms; }
    Int64 getDroppedRowNum() const;

    // How long shutdown keeps trying to reach an unreachable database by default, in ms.
    static constexpr Int32 kDefaultShutdownTimeoutMs = 10000;
    // Extra time shutdown grants a writer beyond its timeout to finish an insert, in ms.
    static constexpr Int32 kShutdownGraceMs = 30000;

private:
    void shutdown();

    // Owner's thread
    std::vector<std::unique_ptr<DBLoggerWorker>> mWorkers;
    Int32 mWorkerNum = 0;
    Int32 mCurWorker = 0;
    Int32 mShutdownTimeoutMs = kDefaultShutdownTimeoutMs;
    ConsoleLogger mConsole;
    Timer mTimer;
};

}  // namespace Engine
