/*
 * Runs the start, polling and stop of the query executor for the derived gateways, and reads
 * result columns for their callbacks. A successful startup() registers the statement table,
 * beginQuery() then opens requests, and update() delivers the answers. mStarted guards all three
 * later steps, so none reaches an executor that is not running.
 */
#include "Projects/Worldhost/Persistence/DBGateway.h"

#include <cstring>
#include <string>

#include "Engine/Database/DBPacket.h"
#include "Engine/StringUtils.h"

DBGateway::DBGateway(const char* loggerName, const char* what, Engine::Int32 paramBufferSize,
                     Engine::Int32 resultBufferSize, const StatementRow* statements,
                     size_t statementCount)
    : mLogger(loggerName),
      mServerID(0),
      mWorkerNum(0),
      mStarted(false),
      mWhat(what),
      mParamBufferSize(paramBufferSize),
      mResultBufferSize(resultBufferSize),
      mStatements(statements),
      mStatementCount(statementCount) {}

DBGateway::~DBGateway() { shutdown(); }

bool DBGateway::startup(Engine::Int32 serverID, Engine::Int32 workerNum, const char* hostname,
                        const char* username, const char* password, const char* database,
                        Engine::Int32 hostport) {
    mServerID = serverID;
    mWorkerNum = workerNum;
    mLogger.log("Connecting to %s database...", mWhat);
    if (!mDBSystem.startup(workerNum, hostname, username, password, database, hostport,
                           mParamBufferSize, mResultBufferSize)) {
        return false;
    }
    mStarted = true;
    mLogger.log("Connected to %s database.", mWhat);
    // Registration needs a started executor. A row that fails to register does not fail start-up;
    // beginQuery() then returns false for that statement.
    for (size_t i = 0; i < mStatementCount; ++i) {
        const StatementRow& row = mStatements[i];
        (void)mDBSystem.registerStatement(row.mID, row.mHasResult, row.mSql, row.mRepeat);
    }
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

Engine::Int32 DBGateway::getWorkerID(Engine::UInt32 hash) const {
    if (mWorkerNum <= 0) return 0;
    // The modulo is unsigned so that a large hash cannot give a negative worker: 4294967295 with 4
    // workers gives 3.
    return static_cast<Engine::Int32>(hash % static_cast<Engine::UInt32>(mWorkerNum));
}

Engine::Int32 DBGateway::hashUUIDForDBSystem(const char* uuid) const {
    // Null hashes like the empty text, so both land on the same worker.
    return getWorkerID(Engine::hashString(uuid ? std::string(uuid) : std::string()));
}

bool DBGateway::beginQuery(Engine::Int32 statementID, Engine::UInt64 customParam,
                           Engine::DB::DBSystemCallback callback, Engine::Int32 workerID) {
    if (!mStarted) return false;
    return mDBSystem.beginQuery(statementID, customParam, callback, workerID);
}

std::string DBGateway::readText(Engine::DB::DBPacket& packet) {
    const char* text = packet.readString(nullptr);
    return text ? std::string(text) : std::string();
}

void DBGateway::readText(Engine::DB::DBPacket& packet, char* out, size_t size) {
    const char* text = packet.readString(nullptr);
    // size must be at least 1, since size - 1 would wrap at 0. With size 8, Alexandra is kept as
    // Alexand.
    std::strncpy(out, text ? text : "", size - 1);
    out[size - 1] = '\0';
}

Engine::Int32 DBGateway::readInt(Engine::DB::DBPacket& packet) {
    Engine::Int32 value = 0;
    packet >> value;
    return value;
}

DBGateway::Blob DBGateway::readBlob(Engine::DB::DBPacket& packet) {
    Blob blob;
    blob.mData = packet.readBlob(&blob.mLength);
    // Keeps length and pointer in step, so a reader going by mLength alone never touches a null
    // pointer.
    if (blob.mData == nullptr) blob.mLength = 0;
    return blob;
}
