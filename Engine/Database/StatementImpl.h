#pragma once

#include <mysql.h>

#include <string>
#include <vector>

#include "Engine/Database/ResultSetImpl.h"
#include "Engine/Types.h"

namespace Engine {
namespace DB {

class DatabaseImpl;

// A prepared statement with its parameter bindings into the connection's parameter area
// and its row area. Same thread as its connection.
class StatementImpl {
public:
    StatementImpl(DatabaseImpl* database, MYSQL_STMT* statement, char* paramBuffer,
                  UInt32 paramBufferSize);
    ~StatementImpl();
    StatementImpl(const StatementImpl&) = delete;
    StatementImpl& operator=(const StatementImpl&) = delete;

    // Copies the value behind an 8-byte length word at the fill position and binds the next
    // placeholder to it.
    bool addParam(enum_field_types type, const void* value, UInt32 length);
    void clearParams();
    Int32 getParamNum() const { return mParamNum; }

    bool execute();
    ResultSetImpl* executeQuery();
    ResultSetImpl* nextResultSet();

    UInt64 getLastInsertID() const { return mLastInsertID; }
    UInt64 getAffectedRow() const { return mAffectedRow; }
    Int32 getErrNo() const { return mErrNo; }
    // After a failed execution: false when the statement cannot have reached the server.
    bool reachedServer() const { return mReachedServer; }
    const char* getError() const { return mError.c_str(); }

    // Takes the statement's error after a failed library call.
    void recordStatementError();
    // Reads and drops every result of the last execution that nobody asked for.
    void drainResults();

    // Result values live in the first part of the row area only.
    static constexpr Int32 kResultAreaSize = 1048576;

private:
    bool bindParams();
    // The common part of execute and executeQuery: binds, checks that the connection is
    // still open and executes; false on failure, with mReachedServer telling whether the
    // server may have started the statement.
    bool run();
    // Prepared on the connection's current client handle (not before a reconnection).
    bool isCurrent() const;
    void clearError();
    void setError(Int32 errNo, const char* text);

    // Set at construction
    DatabaseImpl* const mDatabase;
    MYSQL_STMT* const mStatement;
    char* const mParamBuffer;
    const UInt32 mParamBufferSize;
    const Int32 mParamNum;
    const UInt32 mHandleGeneration;

    // Owning thread only
    std::vector<MYSQL_BIND> mParams;
    Int32 mCurParamIdx = 0;
    UInt32 mParamBufferCurPos = 0;
    UInt64 mLastInsertID = 0;
    UInt64 mAffectedRow = 0;
    Int32 mErrNo = 0;
    std::string mError;
    bool mReachedServer = false;
    // Grows to what the widest result needs, up to kResultAreaSize; reused by every execution.
    std::vector<char> mResultSetBuffer;
    ResultSetImpl mResultSet;
};

}  // namespace DB
}  // namespace Engine
