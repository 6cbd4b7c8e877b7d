#pragma once

namespace Engine {
namespace DB {

class DBPacket;

// The parameter area of a connection, in bytes: room for a 2 MiB blob (an object's script
// state) with the rest of its row beside it.
constexpr unsigned int kParamAreaBytes = 2097152 + 262144;

// Type tag of a statement parameter, as written onto a request frame.
enum ParamType {
    PT_Unknown = 0,
    PT_Integer = 1,     // Int32
    PT_BigInteger = 2,  // Int64
    PT_Float = 3,       // 32-bit IEEE float
    PT_String = 4,      // UInt32 n = text length + 1, then the text and its NUL
    PT_Blob = 5,        // UInt32 length, then the bytes
};

// Type of a result column, deciding how its value is written onto a result frame.
enum ResultType {
    RT_Unknown = 0,
    RT_Integer = 1,
    RT_BigInteger = 2,
    RT_Float = 3,
    RT_String = 4,
    RT_Blob = 5,
};

// What the executor may do with a request whose connection is lost while its statement runs
// (the server may have applied it without the answer arriving).
enum StatementRepeat {
    SR_Once = 0,          // answered as failed and never run again
    SR_SafeToRepeat = 1,  // a second run changes nothing (an upsert): run again after reconnecting
};

// Called once per queued request on the thread that delivers results. `result` is positioned
// just after the request's ok field; what the callback does not read is skipped.
typedef void (*DBSystemCallback)(bool ok, unsigned long customParam, int statementID,
                                 DBPacket& result);

}  // namespace DB
}  // namespace Engine
