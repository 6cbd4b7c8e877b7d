/*
 * Passes each call on to the DBLoggerImpl made in the constructor, which keeps the writer and
 * database types out of the header. The forwarding methods test mImpl first: without it startup
 * gives false, log drops the row and the dropped count reads 0.
 */
#include "Engine/DBLogger.h"

#include "CreateImpl.h"
#include "Engine/DBLoggerImpl.h"

namespace Engine {

DBLogger::DBLogger() : mImpl(createImpl<DBLoggerImpl>()) {}

// Defined here because the unique_ptr can delete DBLoggerImpl only where that type is complete.
DBLogger::~DBLogger() = default;

bool DBLogger::startup(Int32 workerNum, const char* hostname, const char* username,
                       const char* password, const char* database, Int32 hostport,
                       bool errorRetry) {
    return mImpl ? mImpl->startup(workerNum, hostname, username, password, database, hostport,
                                  errorRetry)
                 : false;
}

void DBLogger::log(Int32 serverAccountID, const char* account, const char* name, Int32 level,
                   Int32 vipLevel, Int32 type, Int32 param0, Int32 param1, Int32 param2,
                   Int32 param3, const char* paramDescription) {
    if (mImpl) {
        mImpl->log(serverAccountID, account, name, level, vipLevel, type, param0, param1, param2,
                   param3, paramDescription);
    }
}

void DBLogger::setShutdownTimeout(Int32 ms) {
    if (mImpl) mImpl->setShutdownTimeout(ms);
}

Int64 DBLogger::getDroppedRowNum() { return mImpl ? mImpl->getDroppedRowNum() : 0; }

}  // namespace Engine
