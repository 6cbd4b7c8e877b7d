#pragma once

#include <mysql.h>

#include <vector>

#include "Engine/Database/DBTypes.h"
#include "Engine/Types.h"

namespace Engine {
namespace DB {

class StatementImpl;

// The one result set of a statement, embedded in its StatementImpl. Each column is bound to
// the statement's row area as: value field, actual-length word, NULL flag. Same thread as
// the statement's connection.
class ResultSetImpl {
public:
    explicit ResultSetImpl(StatementImpl* owner);
    ~ResultSetImpl();
    ResultSetImpl(const ResultSetImpl&) = delete;
    ResultSetImpl& operator=(const ResultSetImpl&) = delete;

    // Back to empty: rows of the current result that were never read are consumed so that
    // the next result of the execution can be reached; metadata and bindings are dropped.
    void reset();
    // Empty, then ready to bind the statement's current result into rowArea (at most
    // rowAreaSize bytes of it).
    void attach(MYSQL_STMT* statement, std::vector<char>* rowArea, Int32 rowAreaSize);

    bool bindResult();
    bool hasResult() const { return mHasResult; }
    bool hasMoreRow();
    Int32 getFieldNum() const { return mNumOfField; }
    Int32 getRowNum() const { return mNumOfRow; }
    ResultType getFieldType(Int32 fieldIndex) const;
    Int32 getInteger(Int32 fieldIdx, Int32 defaultValue) const;
    Int64 getBigInteger(Int32 fieldIdx, Int64 defaultValue) const;
    float getFloat(Int32 fieldIdx, float defaultValue) const;
    Int32 getString(Int32 fieldIdx, char* str, Int32 length) const;
    Int32 getBlob(Int32 fieldIdx, char* buffer, Int32 length) const;

    // Bytes of a column's bookkeeping after its value: actual-length word and NULL flag.
    static constexpr Int32 kColumnOverhead = 9;
    // The row area a result with blob columns may take once those are sized from its rows:
    // a 2 MiB script state beside the row's other columns.
    static constexpr Int32 kStoredRowAreaSize = 4194304;

private:
    // The bound column with a value in the current row; null for an index out of range, a
    // NULL value or no current row.
    const MYSQL_BIND* valueOf(Int32 fieldIdx) const;
    // Bytes of the value held, at most what fitted in its field.
    UInt32 storedLength(const MYSQL_BIND& column) const;
    void fail();

    // Set at construction
    StatementImpl* const mOwner;

    // Owning thread only
    MYSQL_STMT* mStatement = nullptr;
    MYSQL_RES* mMetaData = nullptr;
    MYSQL_FIELD* mFields = nullptr;
    std::vector<MYSQL_BIND> mResults;
    std::vector<char>* mResultBuffer = nullptr;
    Int32 mResultBufferSize = 0;
    Int32 mResultBufferCurPos = 0;
    Int32 mNumOfField = 0;
    Int32 mNumOfRow = 0;
    bool mHasResult = false;
    // The rows of the current result were transferred (or there are none to transfer).
    bool mStored = true;
};

}  // namespace DB
}  // namespace Engine
