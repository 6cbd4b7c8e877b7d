#include "Engine/Database/StatementImpl.h"

#include <errmsg.h>

#include <cstdio>
#include <cstring>

#include "Engine/Database/DatabaseImpl.h"

namespace Engine {
namespace DB {

namespace {

// The length word in front of every parameter value, as the client library reads it.
typedef unsigned long LengthWord;
static_assert(sizeof(LengthWord) == 8, "parameter length words are 8 bytes");

// Length words are kept at 8-byte boundaries so that they are read as aligned words.
UInt32 alignUp(UInt32 position) {
    return (position + (sizeof(LengthWord) - 1)) & ~static_cast<UInt32>(sizeof(LengthWord) - 1);
}

}  // namespace

StatementImpl::StatementImpl(DatabaseImpl* database, MYSQL_STMT* statement, char* paramBuffer,
                             UInt32 paramBufferSize)
    : mDatabase(database),
      mStatement(statement),
      mParamBuffer(paramBuffer),
      mParamBufferSize(paramBufferSize),
      mParamNum(static_cast<Int32>(mysql_stmt_param_count(statement))),
      mHandleGeneration(database->getHandleGeneration()),
      mParams(static_cast<size_t>(mParamNum), MYSQL_BIND()),
      mResultSet(this) {}

StatementImpl::~StatementImpl() {
    // Results nobody read would otherwise be left on the connection; a statement of an
    // earlier handle has nothing left on the current one.
    if (isCurrent()) drainResults();
    mDatabase->forget(this);
    mysql_stmt_close(mStatement);
}

bool StatementImpl::isCurrent() const {
    return mHandleGeneration == mDatabase->getHandleGeneration();
}

bool StatementImpl::addParam(enum_field_types type, const void* value, UInt32 length) {
    if (mCurParamIdx >= mParamNum) return false;
    UInt32 start = alignUp(mParamBufferCurPos);
    if (start > mParamBufferSize ||
        static_cast<UInt64>(mParamBufferSize - start) < sizeof(LengthWord) + UInt64(length)) {
        return false;
    }
    LengthWord* lengthWord = reinterpret_cast<LengthWord*>(mParamBuffer + start);
    *lengthWord = length;
    char* valueBytes = mParamBuffer + start + sizeof(LengthWord);
    if (length > 0) std::memcpy(valueBytes, value, length);

    MYSQL_BIND& bind = mParams[static_cast<size_t>(mCurParamIdx)];
    std::memset(&bind, 0, sizeof(bind));
    bind.buffer_type = type;
    bind.buffer = valueBytes;
    bind.buffer_length = length;
    bind.length = lengthWord;
    bind.is_null = nullptr;
    mParamBufferCurPos = start + static_cast<UInt32>(sizeof(LengthWord)) + length;
    ++mCurParamIdx;
    return true;
}

void StatementImpl::clearParams() {
    mCurParamIdx = 0;
    mParamBufferCurPos = 0;
}

void StatementImpl::clearError() {
    mErrNo = 0;
    mError.clear();
}

void StatementImpl::setError(Int32 errNo, const char* text) {
    mErrNo = errNo;
    mError = text ? text : "";
    // A statement of an earlier handle fails on its own; the connection is not concerned.
    if (isCurrent()) mDatabase->noteError(errNo, text);
}

void StatementImpl::recordStatementError() {
    setError(static_cast<Int32>(mysql_stmt_errno(mStatement)), mysql_stmt_error(mStatement));
}

bool StatementImpl::bindParams() {
    if (mCurParamIdx < mParamNum) {
        // Unfilled placeholders would send whatever an earlier execution left there.
        char text[128];
        std::snprintf(text, sizeof(text), "Only %d of %d parameters were supplied.", mCurParamIdx,
                      mParamNum);
        mErrNo = CR_PARAMS_NOT_BOUND;
        mError = text;
        return false;
    }
    if (mParamNum > 0 && mysql_stmt_bind_param(mStatement, mParams.data())) {
        recordStatementError();
        return false;
    }
    return true;
}

void StatementImpl::drainResults() {
    mResultSet.reset();
    while (mysql_stmt_more_results(mStatement)) {
        int rc = mysql_stmt_next_result(mStatement);
        if (rc > 0) {
            recordStatementError();
            break;
        }
        if (rc < 0) break;
        if (mysql_stmt_field_count(mStatement) > 0) mysql_stmt_store_result(mStatement);
        mysql_stmt_free_result(mStatement);
    }
}

bool StatementImpl::run() {
    mReachedServer = false;
    if (!isCurrent()) {
        // Its handle was closed by a reconnection: nothing can be sent through it.
        mErrNo = CR_SERVER_GONE_ERROR;
        mError = "The statement was prepared before the connection was reopened.";
        return false;
    }
    mDatabase->activate(this);
    drainResults();
    clearError();
    if (!bindParams()) return false;
    if (mDatabase->closedByServer()) {
        setError(CR_SERVER_GONE_ERROR, "The server closed the connection before sending.");
        return false;
    }
    mReachedServer = true;
    if (mysql_stmt_execute(mStatement) != 0) {
        recordStatementError();
        // The client library answers "server gone" when it could not write the request, and
        // "lost connection" (or the server's own error) once the request was on its way.
        if (mErrNo == CR_SERVER_GONE_ERROR) mReachedServer = false;
        return false;
    }
    mLastInsertID = mysql_stmt_insert_id(mStatement);
    mAffectedRow = mysql_stmt_affected_rows(mStatement);
    mResultSet.attach(mStatement, &mResultSetBuffer, kResultAreaSize);
    return true;
}

bool StatementImpl::execute() {
    if (!run()) return false;
    // A statement without rows may still end in a status result (procedure calls).
    drainResults();
    return mErrNo == 0;
}

ResultSetImpl* StatementImpl::executeQuery() { return run() ? &mResultSet : nullptr; }

ResultSetImpl* StatementImpl::nextResultSet() {
    mResultSet.reset();
    clearError();
    int rc = mysql_stmt_next_result(mStatement);
    if (rc != 0) {
        if (rc > 0) recordStatementError();
        return nullptr;
    }
    mResultSet.attach(mStatement, &mResultSetBuffer, kResultAreaSize);
    return &mResultSet;
}

}  // namespace DB
}  // namespace Engine
