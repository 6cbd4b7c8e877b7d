#pragma once

#include "Engine/Database/DBTypes.h"
#include "Engine/Types.h"

namespace Engine {
namespace DB {

class ResultSetImpl;

// A handle over the one result set of a statement, made by Statement::executeQuery or
// Statement::hasMoreResultSet and valid until the next of these calls or the statement's
// release. Owns nothing; release() deletes the handle only. Same thread as its connection.
class ResultSet {
public:
    explicit ResultSet(ResultSetImpl* impl);
    ~ResultSet();
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;

    // Must be called once before any value is read. False for a column type outside
    // integer, big integer, float, string and blob, or a row wider than the row area.
    bool bindResult();
    // A current row exists.
    bool hasResult();
    // Fetches the next row.
    bool hasMoreRow();

    Int32 getFieldNum();
    Int32 getRowNum();
    ResultType getFieldType(Int32 fieldIndex);

    // Out-of-range columns and NULL values answer the default (0 for the copying calls).
    Int32 getInteger(Int32 fieldIdx, Int32 defaultValue);
    Int64 getBigInteger(Int32 fieldIdx, Int64 defaultValue);
    float getFloat(Int32 fieldIdx, float defaultValue);
    // Copies at most length - 1 bytes and a NUL; answers the bytes copied, or length when
    // the value was cut.
    Int32 getString(Int32 fieldIdx, char* str, Int32 length);
    // Copies at most length bytes, no terminator; answers the bytes copied.
    Int32 getBlob(Int32 fieldIdx, char* buffer, Int32 length);

    void release();

private:
    // Borrowed from the statement
    ResultSetImpl* mImpl;
};

}  // namespace DB
}  // namespace Engine
