/*
 * Turns the current result of a prepared MySQL statement into typed values. attach ties the object
 * to a statement and a row area; bindResult lays the columns out in that area, transfers the rows
 * and fetches the first one; hasMoreRow steps to the following ones. The getters go through
 * valueOf and read what the last fetch wrote into the area, so their answers change with each
 * fetch. reset drops all of this, and attach runs it first.
 */
#include "Engine/Database/ResultSetImpl.h"

#include <cstring>

#include "Engine/Database/StatementImpl.h"

namespace Engine {
namespace DB {

namespace {

typedef unsigned long LengthWord;
constexpr Int32 kWordAlign = static_cast<Int32>(sizeof(LengthWord));

// Rounds up to a multiple of the word size, which must be a power of two for the mask to work:
// with 8-byte words 13 becomes 16 and 16 stays 16.
UInt64 alignUp(UInt64 position) { return (position + (kWordAlign - 1)) & ~UInt64(kWordAlign - 1); }

// Bytes of a column's value field; 0 for a type the layer does not read.
UInt64 valueFieldSize(const MYSQL_FIELD& field) {
    switch (field.type) {
        case MYSQL_TYPE_LONGLONG:
            return sizeof(Int64);
        case MYSQL_TYPE_LONG:
            return sizeof(Int32);
        case MYSQL_TYPE_FLOAT:
            return sizeof(float);
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
            return field.length;
        default:
            return 0;
    }
}

// Asked separately from valueFieldSize because a size of 0 is also possible for a readable text or
// blob column.
bool isReadable(enum_field_types type) {
    switch (type) {
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
            return true;
        default:
            return false;
    }
}

// What the value field is bound as: numbers as themselves, texts and blobs as raw bytes.
enum_field_types bufferType(enum_field_types columnType) {
    // After this mapping the getters need to test only for STRING and BLOB to cover the text and
    // blob columns.
    return columnType == MYSQL_TYPE_VAR_STRING ? MYSQL_TYPE_STRING : columnType;
}

}  // namespace

ResultSetImpl::ResultSetImpl(StatementImpl* owner) : mOwner(owner) {}

// Only the metadata is freed here. StatementImpl closes the statement in its destructor body,
// before this member is destroyed, so calling reset here would use a closed handle.
ResultSetImpl::~ResultSetImpl() {
    if (mMetaData) mysql_free_result(mMetaData);
}

void ResultSetImpl::reset() {
    // Rows not yet transferred are still pending on the connection. A result without columns has
    // none, and a stored one has already been read.
    if (mStatement && !mStored && mysql_stmt_field_count(mStatement) > 0) {
        mysql_stmt_store_result(mStatement);
    }
    if (mStatement) mysql_stmt_free_result(mStatement);
    if (mMetaData) mysql_free_result(mMetaData);
    mMetaData = nullptr;
    mFields = nullptr;
    mResults.clear();
    // With no statement left, a second reset makes no library calls.
    mStatement = nullptr;
    mResultBuffer = nullptr;
    mResultBufferSize = 0;
    mResultBufferCurPos = 0;
    mNumOfField = 0;
    mNumOfRow = 0;
    mHasResult = false;
    mStored = true;
}

void ResultSetImpl::attach(MYSQL_STMT* statement, std::vector<char>* rowArea, Int32 rowAreaSize) {
    // Must come first, while mStatement still names the statement whose old rows need consuming.
    reset();
    mStatement = statement;
    mResultBuffer = rowArea;
    mResultBufferSize = rowAreaSize;
    mStored = false;
}

void ResultSetImpl::fail() { mOwner->recordStatementError(); }

// Sizes the columns, points the library at their places in the row area, stores the rows and
// fetches the first. True means the result was bound, not that it has a row: an empty result also
// gives true, with hasResult false.
bool ResultSetImpl::bindResult() {
    if (!mStatement) return false;
    mNumOfField = static_cast<Int32>(mysql_stmt_field_count(mStatement));
    mHasResult = false;
    // A status result has no columns, so there is nothing to bind or transfer.
    if (mNumOfField == 0) {
        mStored = true;
        return true;
    }
    if (!mMetaData) mMetaData = mysql_stmt_result_metadata(mStatement);
    if (!mMetaData) return false;
    mFields = mysql_fetch_fields(mMetaData);
    if (!mFields) return false;

    // A blob column (MEDIUMBLOB script state, TEXT) declares far more than any row holds, so
    // its field is sized from the longest value of the stored result instead: the rows are
    // transferred first with the longest lengths recorded, then the columns are bound.
    bool sizedFromRows = false;
    for (Int32 i = 0; i < mNumOfField; ++i) {
        // Refused before any binding. mHasResult is still false, so the getters give their
        // defaults, and mStored is still false, so reset consumes the rows.
        if (!isReadable(mFields[i].type)) return false;
        if (mFields[i].type == MYSQL_TYPE_BLOB) sizedFromRows = true;
    }
    if (sizedFromRows) {
        my_bool updateMaxLength = 1;
        // The attribute has to be set before the transfer, since the lengths are measured while
        // the rows are being stored.
        if (mysql_stmt_attr_set(mStatement, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength) ||
            mysql_stmt_store_result(mStatement)) {
            fail();
            return false;
        }
        // Keeps the store call further down from running a second time for this result.
        mStored = true;
        // The longest lengths are recorded in the statement's fields; metadata taken before
        // the transfer may be a copy without them.
        mysql_free_result(mMetaData);
        mMetaData = mysql_stmt_result_metadata(mStatement);
        if (!mMetaData) return false;
        mFields = mysql_fetch_fields(mMetaData);
        if (!mFields) return false;
    }

    // Lay the columns out: value field, then (aligned) length word, then NULL flag.
    std::vector<UInt64> sizes(static_cast<size_t>(mNumOfField));
    std::vector<UInt64> offsets(static_cast<size_t>(mNumOfField));
    UInt64 position = 0;
    for (Int32 i = 0; i < mNumOfField; ++i) {
        UInt64 size = valueFieldSize(mFields[i]);
        // A blob column declared as 16777215 bytes whose longest value is 5000 gets a 5000-byte
        // field. Text columns keep their declared length.
        if (sizedFromRows && mFields[i].type == MYSQL_TYPE_BLOB && mFields[i].max_length < size) {
            size = mFields[i].max_length;
        }
        sizes[static_cast<size_t>(i)] = size;
        offsets[static_cast<size_t>(i)] = position;
        // An INT followed by a 45-byte text: the INT's value is at 0, its length word at 8 and its
        // flag at 16, so the text starts at 24. Its length word is at 72, its flag at 80, and the
        // row takes 88 bytes.
        position = alignUp(position + size);
        position = alignUp(position + kColumnOverhead);
    }
    // A row wider than the row area (huge text columns, or blobs longer than a value may
    // be) is refused.
    const UInt64 limit = sizedFromRows ? static_cast<UInt64>(kStoredRowAreaSize)
                                       : static_cast<UInt64>(mResultBufferSize);
    if (position > limit) return false;
    // The area grows but does not shrink here, so later results can reuse it.
    if (mResultBuffer->size() < position) mResultBuffer->resize(static_cast<size_t>(position));
    mResultBufferCurPos = static_cast<Int32>(position);

    // Taken after the resize, which may move the storage. The bindings keep pointers into it, so
    // the vector must not be resized while they are in use.
    char* area = mResultBuffer->data();
    std::memset(area, 0, static_cast<size_t>(position));
    mResults.assign(static_cast<size_t>(mNumOfField), MYSQL_BIND());
    for (Int32 i = 0; i < mNumOfField; ++i) {
        MYSQL_BIND& bind = mResults[static_cast<size_t>(i)];
        std::memset(&bind, 0, sizeof(bind));
        UInt64 valueSize = sizes[static_cast<size_t>(i)];
        char* value = area + offsets[static_cast<size_t>(i)];
        bind.buffer_type = bufferType(mFields[i].type);
        bind.buffer = value;
        bind.buffer_length = static_cast<unsigned long>(valueSize);
        // Repeats the rounding of the layout loop and must stay in step with it, or a length word
        // would overlap a neighbouring value.
        bind.length = reinterpret_cast<LengthWord*>(
            area + alignUp(offsets[static_cast<size_t>(i)] + valueSize));
        bind.is_null =
            reinterpret_cast<my_bool*>(reinterpret_cast<char*>(bind.length) + sizeof(LengthWord));
        bind.is_unsigned = (mFields[i].flags & UNSIGNED_FLAG) ? 1 : 0;
    }
    if (mysql_stmt_bind_result(mStatement, mResults.data())) {
        fail();
        return false;
    }
    // Results without blobs are transferred here, after binding; those with blobs were stored
    // above.
    if (!mStored && mysql_stmt_store_result(mStatement)) {
        fail();
        return false;
    }
    mStored = true;
    // The row count is complete only once the whole result has been stored.
    mNumOfRow = static_cast<Int32>(mysql_stmt_num_rows(mStatement));
    int rc = mysql_stmt_fetch(mStatement);
    // A truncated row still counts as a row: the part that fitted is in the area, and storedLength
    // limits reads to it.
    mHasResult = rc == 0 || rc == MYSQL_DATA_TRUNCATED;
    return true;
}

// bindResult has already fetched the first row, so callers read that one before calling this; a
// call made earlier would skip it.
bool ResultSetImpl::hasMoreRow() {
    if (!mStatement || mNumOfField == 0 || !mStored || mResults.empty()) return false;
    int rc = mysql_stmt_fetch(mStatement);
    mHasResult = rc == 0 || rc == MYSQL_DATA_TRUNCATED;
    return mHasResult;
}

const MYSQL_BIND* ResultSetImpl::valueOf(Int32 fieldIdx) const {
    if (fieldIdx < 0 || fieldIdx >= mNumOfField || !mHasResult) return nullptr;
    if (static_cast<size_t>(fieldIdx) >= mResults.size()) return nullptr;
    const MYSQL_BIND& column = mResults[static_cast<size_t>(fieldIdx)];
    // The library rewrites this flag on each fetch, so it describes the current row only.
    if (*column.is_null) return nullptr;
    return &column;
}

UInt32 ResultSetImpl::storedLength(const MYSQL_BIND& column) const {
    LengthWord actual = *column.length;
    // The length word holds the full length even when the value was cut: 70 bytes fetched into a
    // 45-byte field give 45 here.
    return static_cast<UInt32>(actual < column.buffer_length ? actual : column.buffer_length);
}

// Needs the column metadata but no current row, so it also answers for an empty result after
// bindResult.
ResultType ResultSetImpl::getFieldType(Int32 fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= mNumOfField || !mFields) return RT_Unknown;
    switch (mFields[fieldIndex].type) {
        case MYSQL_TYPE_LONG:
            return RT_Integer;
        case MYSQL_TYPE_LONGLONG:
            return RT_BigInteger;
        case MYSQL_TYPE_FLOAT:
            return RT_Float;
        case MYSQL_TYPE_BLOB:
            return RT_Blob;
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
            return RT_String;
        default:
            return RT_Unknown;
    }
}

Int32 ResultSetImpl::getInteger(Int32 fieldIdx, Int32 defaultValue) const {
    const MYSQL_BIND* column = valueOf(fieldIdx);
    if (!column ||
        (column->buffer_type != MYSQL_TYPE_LONG && column->buffer_type != MYSQL_TYPE_LONGLONG)) {
        return defaultValue;
    }
    // A big integer keeps its low 32 bits.
    return static_cast<Int32>(static_cast<UInt32>(static_cast<UInt64>(getBigInteger(fieldIdx, 0))));
}

Int64 ResultSetImpl::getBigInteger(Int32 fieldIdx, Int64 defaultValue) const {
    const MYSQL_BIND* column = valueOf(fieldIdx);
    if (!column) return defaultValue;
    if (column->buffer_type == MYSQL_TYPE_LONG) {
        Int32 value;
        // Copied rather than read through a cast pointer, which keeps the access valid whatever
        // the buffer's declared type.
        std::memcpy(&value, column->buffer, sizeof(value));
        return value;
    }
    if (column->buffer_type == MYSQL_TYPE_LONGLONG) {
        Int64 value;
        std::memcpy(&value, column->buffer, sizeof(value));
        return value;
    }
    return defaultValue;
}

float ResultSetImpl::getFloat(Int32 fieldIdx, float defaultValue) const {
    const MYSQL_BIND* column = valueOf(fieldIdx);
    // Only FLOAT columns hold a 4-byte float; reading other bytes as one would be noise.
    if (!column || column->buffer_type != MYSQL_TYPE_FLOAT) return defaultValue;
    float value;
    std::memcpy(&value, column->buffer, sizeof(value));
    return value;
}

// Always terminates what it copies. With length 10, a 9-byte value is copied whole and returns 9,
// while a 10-byte value is cut to 9 bytes and returns 10, so a result equal to length means the
// text was cut. A NULL value returns 0 like an empty text, but leaves str untouched.
Int32 ResultSetImpl::getString(Int32 fieldIdx, char* str, Int32 length) const {
    const MYSQL_BIND* column = valueOf(fieldIdx);
    if (!column || !str || length <= 0) return 0;
    if (column->buffer_type != MYSQL_TYPE_STRING && column->buffer_type != MYSQL_TYPE_BLOB) {
        return 0;
    }
    UInt32 stored = storedLength(*column);
    if (stored < static_cast<UInt32>(length)) {
        std::memcpy(str, column->buffer, stored);
        str[stored] = '\0';
        return static_cast<Int32>(stored);
    }
    std::memcpy(str, column->buffer, static_cast<size_t>(length - 1));
    str[length - 1] = '\0';
    return length;
}

// Copies raw bytes without a terminator. A result equal to length can mean an exact fit or a cut
// value.
Int32 ResultSetImpl::getBlob(Int32 fieldIdx, char* buffer, Int32 length) const {
    const MYSQL_BIND* column = valueOf(fieldIdx);
    if (!column || !buffer || length <= 0) return 0;
    if (column->buffer_type != MYSQL_TYPE_STRING && column->buffer_type != MYSQL_TYPE_BLOB) {
        return 0;
    }
    UInt32 stored = storedLength(*column);
    UInt32 count = stored < static_cast<UInt32>(length) ? stored : static_cast<UInt32>(length);
    std::memcpy(buffer, column->buffer, count);
    return static_cast<Int32>(count);
}

}  // namespace DB
}  // namespace Engine
