#include "Projects/Worldhost/Persistence/DBGateway.h"

DBGateway::DBGateway(const char* loggerName, const char* what, Engine::Int32 paramBufferSize,
                     Engine::Int32 resultBufferSize)
    : mLogger(loggerName),
      mServerID(0),
      mStarted(false),
      mWhat(what),
      mParamBufferSize(paramBufferSize),
      mResultBufferSize(resultBufferSize) {}

DBGateway::~DBGateway() { shutdown(); }

bool DBGateway::startup(Engine::Int32 serverID, Engine::Int32 workerNum, const char* hostname,
                        const char* username, const char* password, const char* database,
                        Engine::Int32 hostport) {
    mServerID = serverID;
    mLogger.log("Connecting to %s database...", mWhat);
    if (!mDBSystem.startup(workerNum, hostname, username, password, database, hostport,
                           mParamBufferSize, mResultBufferSize)) {
        return false;
    }
    mStarted = true;
    mLogger.log("Connected to %s database.", mWhat);
    return true;
}

void DBGateway::update() {
    if (mStarted) mDBSystem.update();
}

void DBGateway::shutdown() {
    if (!mStarted) return;
    mDBSystem.shutdown();
    mStarted = false;
}
