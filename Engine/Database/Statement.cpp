/*
 * Forwards each call to the StatementImpl it owns, and answers false, null, 0 or an empty text
 * when there is none. Parameters are added in placeholder order, then the statement is executed,
 * and results are taken one after another through executeQuery and hasMoreResultSet.
 */
#include "Engine/Database/Statement.h"

#include <cstring>

#include "Engine/Database/ResultSet.h"
#include "Engine/Database/StatementImpl.h"

namespace Engine {
namespace DB {

Statement::Statement(std::unique_ptr<StatementImpl> impl) : mImpl(std::move(impl)) {}

// Defined here, where StatementImpl is a complete type, as unique_ptr needs for deleting it.
Statement::~Statement() = default;

bool Statement::addParamInteger(Int32 value) {
    return mImpl ? mImpl->addParam(MYSQL_TYPE_LONG, &value, sizeof(value)) : false;
}

bool Statement::addParamBigInteger(Int64 value) {
    return mImpl ? mImpl->addParam(MYSQL_TYPE_LONGLONG, &value, sizeof(value)) : false;
}

bool Statement::addParamFloat(float value) {
    return mImpl ? mImpl->addParam(MYSQL_TYPE_FLOAT, &value, sizeof(value)) : false;
}

bool Statement::addParamString(const char* value) {
    if (!mImpl || !value) return false;
    // The length excludes the terminator, and bytes after an embedded zero are not sent.
    return mImpl->addParam(MYSQL_TYPE_STRING, value, static_cast<UInt32>(std::strlen(value)));
}

bool Statement::addParamBlob(const char* data, Int32 length) {
    // Null data is accepted with length 0, which binds an empty blob rather than NULL.
    if (!mImpl || length < 0 || (!data && length > 0)) return false;
    return mImpl->addParam(MYSQL_TYPE_BLOB, data, static_cast<UInt32>(length));
}

void Statement::clearParams() {
    if (mImpl) mImpl->clearParams();
}

Int32 Statement::getParamNum() { return mImpl ? mImpl->getParamNum() : 0; }

bool Statement::execute() { return mImpl ? mImpl->execute() : false; }

ResultSet* Statement::executeQuery() {
    if (!mImpl) return nullptr;
    ResultSetImpl* result = mImpl->executeQuery();
    return result ? new ResultSet(result) : nullptr;
}

ResultSet* Statement::hasMoreResultSet() {
    if (!mImpl) return nullptr;
    ResultSetImpl* result = mImpl->nextResultSet();
    return result ? new ResultSet(result) : nullptr;
}

UInt64 Statement::getLastInsertID() { return mImpl ? mImpl->getLastInsertID() : 0; }

UInt64 Statement::getAffectedRow() { return mImpl ? mImpl->getAffectedRow() : 0; }

bool Statement::reachedServer() { return mImpl ? mImpl->reachedServer() : false; }

Int32 Statement::getErrNo() { return mImpl ? mImpl->getErrNo() : 0; }

const char* Statement::getError() { return mImpl ? mImpl->getError() : ""; }

// The object must have been created with new, and must not be used after this call.
void Statement::release() { delete this; }

}  // namespace DB
}  // namespace Engine
