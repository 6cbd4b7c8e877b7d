#pragma once

#include <cstddef>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Database/DBSystem.h"
#include "Engine/Types.h"

// The part the database gateways (game, mail, gift codes) share: the asynchronous query
// executor with its start-up, result delivery and shutdown, the gateway's logger and the
// server id it was started for. Owner's thread only: results reach their callbacks only
// inside update().
class DBGateway {
public:
    // One row of a gateway's statement table.
    struct StatementRow {
        Engine::Int32 mID;
        bool mHasResult;
        const char* mSql;
        // Whether a request cut off by a lost connection runs again once it is back.
        Engine::DB::StatementRepeat mRepeat = Engine::DB::SR_Once;
    };

    DBGateway(const DBGateway&) = delete;
    DBGateway& operator=(const DBGateway&) = delete;

    // Starts the executor with workerNum workers between the log lines "Connecting to <what>
    // database..." and "Connected to <what> database.", then registers the gateway's
    // statement table in its order; false, with nothing further logged here, when it cannot
    // start.
    [[nodiscard]] bool startup(Engine::Int32 serverID, Engine::Int32 workerNum,
                               const char* hostname, const char* username, const char* password,
                               const char* database, Engine::Int32 hostport);
    // Hands every finished result to its callback.
    void update();
    // Runs what is queued and stops the workers; harmless when never started.
    void shutdown();

    bool isStarted() const { return mStarted; }
    // Requests queued on the workers and not yet answered by them (any thread may ask).
    Engine::Int64 getPendingQueryNum() { return mDBSystem.getCurQueryNum(); }

    // The worker of a hash: the hash modulo the worker count (0 before start-up).
    Engine::Int32 getWorkerID(Engine::UInt32 hash) const;
    // The worker of a text key (a player's name, a mail receiver's UUID): the one-at-a-time
    // hash of its bytes, taken as signed bytes, modulo the worker count. A player's rows and
    // loads keyed by its name therefore run on one worker in the order they were queued.
    Engine::Int32 hashUUIDForDBSystem(const char* uuid) const;

    // Readers of result columns. A NULL text reads as empty; the fixed-array form cuts the
    // text to the array less one and always ends it. A NULL blob reads as empty (no data,
    // length 0); its bytes live in the packet.
    struct Blob {
        const char* mData = nullptr;
        Engine::Int32 mLength = 0;
    };
    static std::string readText(Engine::DB::DBPacket& packet);
    static void readText(Engine::DB::DBPacket& packet, char* out, size_t size);
    static Engine::Int32 readInt(Engine::DB::DBPacket& packet);
    static Blob readBlob(Engine::DB::DBPacket& packet);

protected:
    // loggerName names the logger; what names the database in the log ("game"); the sizes are
    // the initial sizes of the executor's request queues and result stream, in bytes; the
    // statement table (statementCount rows) outlives the gateway.
    DBGateway(const char* loggerName, const char* what, Engine::Int32 paramBufferSize,
              Engine::Int32 resultBufferSize, const StatementRow* statements,
              size_t statementCount);
    ~DBGateway();

    // Opens a request (workerID -1: the next worker in turn); false, with nothing queued and
    // no callback to come, before start-up, for an unregistered statement or a worker out of
    // range. After true: one parameter call per placeholder, then mDBSystem.endQuery().
    bool beginQuery(Engine::Int32 statementID, Engine::UInt64 customParam,
                    Engine::DB::DBSystemCallback callback, Engine::Int32 workerID);

    Engine::ConsoleLogger mLogger;
    Engine::DB::DBSystem mDBSystem;
    Engine::Int32 mServerID;
    Engine::Int32 mWorkerNum;
    bool mStarted;

private:
    const char* mWhat;
    Engine::Int32 mParamBufferSize;
    Engine::Int32 mResultBufferSize;
    const StatementRow* mStatements;
    size_t mStatementCount;
};
