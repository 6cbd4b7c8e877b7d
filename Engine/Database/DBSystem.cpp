/*
 * Passes the calls of the query system on to DBSystemImpl, with their arguments unchanged. The
 * forwarding methods test mImpl first: without it those that return bool give false, those that
 * return nothing do nothing and the counters read 0. lostConnection is different: it reads its
 * answer from the result packet it is given and does not use the implementation.
 */
#include "Engine/Database/DBSystem.h"

#include "CreateImpl.h"
#include "Engine/Database/DBPacket.h"
#include "Engine/Database/DBSystemImpl.h"

namespace Engine {
namespace DB {

DBSystem::DBSystem() : mImpl(createImpl<DBSystemImpl>()) {}

// Shuts down explicitly while mImpl still exists; the null test inside shutdown covers an object
// whose implementation was not created.
DBSystem::~DBSystem() { shutdown(); }

bool DBSystem::startup(Int32 workerNum, const char* hostname, const char* username,
                       const char* password, const char* database, Int32 hostport,
                       Int32 paramBufferSize, Int32 resultBufferSize) {
    // A missing implementation and a failed startup both give false, so the caller cannot tell
    // them apart.
    return mImpl ? mImpl->startup(workerNum, hostname, username, password, database, hostport,
                                  paramBufferSize, resultBufferSize)
                 : false;
}

void DBSystem::shutdown() {
    if (mImpl) mImpl->shutdown();
}

void DBSystem::setShutdownTimeout(Int32 ms) {
    if (mImpl) mImpl->setShutdownTimeout(ms);
}

bool DBSystem::registerStatement(Int32 statementID, bool hasResult, const char* sqlString,
                                 StatementRepeat repeat) {
    return mImpl ? mImpl->registerStatement(statementID, hasResult, sqlString, repeat) : false;
}

bool DBSystem::beginQuery(Int32 statementID, UInt64 customParam, DBSystemCallback callback,
                          Int32 workerID) {
    return mImpl ? mImpl->beginQuery(statementID, customParam, callback, workerID) : false;
}

bool DBSystem::addParamInteger(Int32 value) {
    return mImpl ? mImpl->addParamInteger(value) : false;
}

bool DBSystem::addParamBigInteger(Int64 value) {
    return mImpl ? mImpl->addParamBigInteger(value) : false;
}

bool DBSystem::addParamFloat(float value) { return mImpl ? mImpl->addParamFloat(value) : false; }

bool DBSystem::addParamString(const char* value) {
    return mImpl ? mImpl->addParamString(value) : false;
}

bool DBSystem::addParamBlob(const char* data, Int32 length) {
    return mImpl ? mImpl->addParamBlob(data, length) : false;
}

bool DBSystem::endQuery() { return mImpl ? mImpl->endQuery() : false; }

void DBSystem::update() {
    if (mImpl) mImpl->update();
}

bool DBSystem::lostConnection(DBPacket& result) {
    // Starts at 0 because a failed read leaves its target unchanged.
    Int32 lost = 0;
    // Takes four bytes out of the packet, so later reads begin after this value and a second call
    // would test the next four bytes instead.
    result >> lost;
    // Only the exact value 1 counts as lost: a 0, a 2 or a packet with its error flag set gives
    // false.
    return !result.hasError() && lost == 1;
}

Int64 DBSystem::getCurQueryNum() { return mImpl ? mImpl->getCurQueryNum() : 0; }

Int64 DBSystem::getTotalQueryNum() { return mImpl ? mImpl->getTotalQueryNum() : 0; }

Int64 DBSystem::getTotalFailedQueryNum() { return mImpl ? mImpl->getTotalFailedQueryNum() : 0; }

Int64 DBSystem::getTotalReadSize() { return mImpl ? mImpl->getTotalReadSize() : 0; }

Int64 DBSystem::getTotalWriteSize() { return mImpl ? mImpl->getTotalWriteSize() : 0; }

Int64 DBSystem::getTotalDroppedQueryNum() { return mImpl ? mImpl->getTotalDroppedQueryNum() : 0; }

}  // namespace DB
}  // namespace Engine
