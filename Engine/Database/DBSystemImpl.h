#pragma once

#include <memory>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Database/DBPacket.h"
#include "Engine/Database/DBTypes.h"
#include "Engine/Types.h"

namespace Engine {
namespace DB {

class DBSystemImplWorker;

// The executor behind DBSystem: owns the workers and the result stream. Owner's thread,
// except publishResult, which the workers call.
class DBSystemImpl {
public:
    DBSystemImpl();
    ~DBSystemImpl();
    DBSystemImpl(const DBSystemImpl&) = delete;
    DBSystemImpl& operator=(const DBSystemImpl&) = delete;

    bool startup(Int32 workerNum, const char* hostname, const char* username, const char* password,
                 const char* database, Int32 hostport, Int32 paramBufferSize,
                 Int32 resultBufferSize);
    void shutdown();
    void setShutdownTimeout(Int32 ms);

    bool registerStatement(Int32 statementID, bool hasResult, const char* sqlString,
                           StatementRepeat repeat);
    bool beginQuery(Int32 statementID, UInt64 customParam, DBSystemCallback callback,
                    Int32 workerID);
    bool addParamInteger(Int32 value);
    bool addParamBigInteger(Int64 value);
    bool addParamFloat(float value);
    bool addParamString(const char* value);
    bool addParamBlob(const char* data, Int32 length);
    bool endQuery();
    void update();

    Int64 getCurQueryNum() const;
    Int64 getTotalQueryNum() const { return mTotalQueryNum; }
    Int64 getTotalFailedQueryNum() const { return mTotalFailedQueryNum; }
    Int64 getTotalReadSize() const { return mTotalReadSize; }
    Int64 getTotalWriteSize() const { return mTotalWriteSize; }
    Int64 getTotalDroppedQueryNum() const { return mTotalDroppedQueryNum; }

    // Worker threads: appends one finished result frame (its payload, after the length
    // field) to the result stream. Thread safe.
    bool publishResult(const char* payload, Int32 size);

    // Largest text or blob parameter: what fits in a connection's parameter area behind its
    // 8-byte length word.
    static constexpr Int32 kMaxParamBytes = static_cast<Int32>(kParamAreaBytes) - 8;
    // Statement id, customParam and callback after the length field.
    static constexpr Int32 kHeaderSize = 4 + 8 + 8;
    // How long shutdown keeps trying to reach an unreachable database by default, in ms.
    static constexpr Int32 kDefaultShutdownTimeoutMs = 10000;
    // Extra time shutdown grants a worker beyond its timeout to finish a statement, in ms;
    // counted again from every request the worker finishes.
    static constexpr Int32 kShutdownGraceMs = 30000;

private:
    // The worker of the open request; null when none is open.
    DBSystemImplWorker* openWorker();
    // A value too large for any statement: an unknown type tag is written in its place, so
    // the worker answers the request as failed instead of the queue carrying the value.
    bool refuseParam(DBSystemImplWorker& worker, Int64 length);

    // Owner's thread
    std::vector<std::unique_ptr<DBSystemImplWorker>> mWorkers;
    Int32 mWorkerNum = 0;
    Int32 mCurWorker = 0;
    Int32 mWorkerCounter = 0;
    bool mQueryOpen = false;
    Int32 mShutdownTimeoutMs = kDefaultShutdownTimeoutMs;
    Int64 mTotalQueryNum = 0;
    Int64 mTotalFailedQueryNum = 0;
    Int64 mTotalReadSize = 0;
    Int64 mTotalWriteSize = 0;
    Int64 mTotalDroppedQueryNum = 0;
    // One result frame at a time is copied here and handed to its callback, so that the
    // workers never wait for a callback and a callback that reads too far spoils only its
    // own copy.
    std::unique_ptr<DBPacket> mDelivery;
    std::vector<char> mDeliveryBuffer;
    ConsoleLogger mLogger;

    // Written by the workers, read by update() (the stream's own lock)
    std::unique_ptr<DBPacket> mResultBuffer;
};

}  // namespace DB
}  // namespace Engine
