#pragma once

#include <memory>

#include "Engine/Types.h"

namespace Engine {
namespace DB {

class StatementImpl;
class ResultSet;

// A prepared statement of one connection, made only by Database::prepareStatement and
// destroyed by release(). Same thread as its connection. All statements of a connection
// share its parameter area: bind and execute one before filling another.
class Statement {
public:
    explicit Statement(std::unique_ptr<StatementImpl> impl);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Fill the next placeholder; false (nothing stored) when all are filled or the value
    // does not fit in the parameter area.
    bool addParamInteger(Int32 value);
    bool addParamBigInteger(Int64 value);
    bool addParamFloat(float value);
    bool addParamString(const char* value);
    bool addParamBlob(const char* data, Int32 length);
    void clearParams();
    Int32 getParamNum();

    // For statements without result rows. Fails when a placeholder is not filled.
    bool execute();
    // The first result set, not yet bound; null on failure. Invalidates earlier handles.
    ResultSet* executeQuery();
    // The next result set of the same execution; null when there is none.
    ResultSet* hasMoreResultSet();

    UInt64 getLastInsertID();
    UInt64 getAffectedRow();
    // After a failed execute or executeQuery: false when the statement cannot have reached
    // the server (a placeholder was not filled, the connection was known to be closed, or
    // the request could not be written), so that running it again cannot apply it twice;
    // true when the server may have started it, whatever the error.
    bool reachedServer();
    Int32 getErrNo();
    const char* getError();

    // Closes the prepared statement and destroys this object.
    void release();

private:
    std::unique_ptr<StatementImpl> mImpl;
};

}  // namespace DB
}  // namespace Engine
