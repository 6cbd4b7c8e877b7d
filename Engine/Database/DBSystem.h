#pragma once

#include <memory>

#include "Engine/Database/DBTypes.h"
#include "Engine/Types.h"

namespace Engine {
namespace DB {

class DBSystemImpl;

// Runs prepared statements on a pool of worker threads, each with its own connection, and
// hands every result back inside update(). Owner's thread only: startup, registration,
// requests, update and shutdown all come from the one thread that owns the executor, and
// every callback runs on it. Requests given to one worker run in the order queued.
class DBSystem {
public:
    DBSystem();
    ~DBSystem();
    DBSystem(const DBSystem&) = delete;
    DBSystem& operator=(const DBSystem&) = delete;

    // Starts workerNum workers; blocks until each has connected once. paramBufferSize is the
    // initial size in bytes of each worker's request queue, resultBufferSize that of the
    // result stream (both grow when full).
    [[nodiscard]] bool startup(Int32 workerNum, const char* hostname, const char* username,
                               const char* password, const char* database, Int32 hostport,
                               Int32 paramBufferSize, Int32 resultBufferSize);
    // Runs what is queued while the database can be reached, then stops the workers. Queued
    // requests are dropped (and counted) only when a worker cannot reach the database within
    // the shutdown timeout. Results not yet delivered by update() are dropped.
    void shutdown();
    // How long shutdown keeps trying to reach an unreachable database, in ms.
    void setShutdownTimeout(Int32 ms);

    // Registers the text on every worker; false when any worker already had the id. A request
    // is run again after a reconnection only when it cannot have reached the server, or when
    // its statement is registered SR_SafeToRepeat; otherwise losing the connection while it
    // runs answers it as failed.
    bool registerStatement(Int32 statementID, bool hasResult, const char* sqlString,
                           StatementRepeat repeat = SR_Once);

    // Opens a request on workerID (-1: the next worker in turn). Only after true: one
    // parameter call per placeholder, in order, then endQuery.
    bool beginQuery(Int32 statementID, UInt64 customParam, DBSystemCallback callback,
                    Int32 workerID);
    bool addParamInteger(Int32 value);
    bool addParamBigInteger(Int64 value);
    bool addParamFloat(float value);
    bool addParamString(const char* value);
    bool addParamBlob(const char* data, Int32 length);
    // Queues the open request; its callback runs exactly once from a later update().
    bool endQuery();

    // Calls the callback of every finished request, in the order the workers finished them.
    void update();
    // Inside a callback given ok false: true when the request failed because the connection
    // to the database was lost (the database may be back later), false when the database
    // refused it.
    static bool lostConnection(DBPacket& result);

    // Requests queued and not yet answered, over all workers.
    Int64 getCurQueryNum();
    // Requests opened.
    Int64 getTotalQueryNum();
    // Requests that could not be queued.
    Int64 getTotalFailedQueryNum();
    // Bytes of result frames delivered.
    Int64 getTotalReadSize();
    // Parameter bytes queued.
    Int64 getTotalWriteSize();
    // Requests dropped by shutdown because the database could not be reached.
    Int64 getTotalDroppedQueryNum();

private:
    std::unique_ptr<DBSystemImpl> mImpl;
};

}  // namespace DB
}  // namespace Engine
