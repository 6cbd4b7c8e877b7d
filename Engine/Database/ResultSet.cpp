/*
 * Forwards reads of a result set to a ResultSetImpl that it borrows, answering false, zero,
 * RT_Unknown or the caller's default when constructed with null.
 */
#include "Engine/Database/ResultSet.h"

#include "Engine/Database/ResultSetImpl.h"

namespace Engine {
namespace DB {

ResultSet::ResultSet(ResultSetImpl* impl) : mImpl(impl) {}

ResultSet::~ResultSet() = default;

bool ResultSet::bindResult() { return mImpl ? mImpl->bindResult() : false; }

bool ResultSet::hasResult() { return mImpl ? mImpl->hasResult() : false; }

bool ResultSet::hasMoreRow() { return mImpl ? mImpl->hasMoreRow() : false; }

Int32 ResultSet::getFieldNum() { return mImpl ? mImpl->getFieldNum() : 0; }

Int32 ResultSet::getRowNum() { return mImpl ? mImpl->getRowNum() : 0; }

ResultType ResultSet::getFieldType(Int32 fieldIndex) {
    return mImpl ? mImpl->getFieldType(fieldIndex) : RT_Unknown;
}

// A null implementation gives the same answer as a NULL column, so the caller cannot tell them
// apart by the value.
Int32 ResultSet::getInteger(Int32 fieldIdx, Int32 defaultValue) {
    return mImpl ? mImpl->getInteger(fieldIdx, defaultValue) : defaultValue;
}

Int64 ResultSet::getBigInteger(Int32 fieldIdx, Int64 defaultValue) {
    return mImpl ? mImpl->getBigInteger(fieldIdx, defaultValue) : defaultValue;
}

float ResultSet::getFloat(Int32 fieldIdx, float defaultValue) {
    return mImpl ? mImpl->getFloat(fieldIdx, defaultValue) : defaultValue;
}

Int32 ResultSet::getString(Int32 fieldIdx, char* str, Int32 length) {
    return mImpl ? mImpl->getString(fieldIdx, str, length) : 0;
}

Int32 ResultSet::getBlob(Int32 fieldIdx, char* buffer, Int32 length) {
    return mImpl ? mImpl->getBlob(fieldIdx, buffer, length) : 0;
}

// The handle must come from new and must not be touched after this call. mImpl is a plain pointer,
// so the result set behind it stays with its statement.
void ResultSet::release() { delete this; }

}  // namespace DB
}  // namespace Engine
