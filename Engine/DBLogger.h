#pragma once

#include <memory>

#include "Engine/Types.h"

namespace Engine {

class DBLoggerImpl;

// Writes game-event rows into the log database without making the caller wait: log()
// copies the row into the queue of one writer thread, which inserts it with the stored
// procedure insertLog. Thread safe for one caller thread of log() (the round-robin index
// belongs to it); startup and destruction come from the owner's thread.
class DBLogger {
public:
    DBLogger();
    // Writes out what is queued while the database can be reached, then stops the writers.
    ~DBLogger();
    DBLogger(const DBLogger&) = delete;
    DBLogger& operator=(const DBLogger&) = delete;

    // Starts workerNum writers, each connected with its insert statement prepared. With
    // errorRetry a row whose insert could not reach the server is inserted again after
    // reconnecting. A row is never inserted twice: one whose connection is lost while the
    // server may be storing it, and one that the database refuses, are logged and dropped.
    [[nodiscard]] bool startup(Int32 workerNum, const char* hostname, const char* username,
                               const char* password, const char* database, Int32 hostport,
                               bool errorRetry);
    // Queues one row and returns at once. Texts longer than their fields are cut (account and
    // name 63 bytes, description 511, never inside a UTF-8 character). A null account or name,
    // or a logger that was not started, drops the row.
    void log(Int32 serverAccountID, const char* account, const char* name, Int32 level,
             Int32 vipLevel, Int32 type, Int32 param0, Int32 param1, Int32 param2, Int32 param3,
             const char* paramDescription);

    // How long the destructor keeps trying to reach an unreachable database, in ms.
    void setShutdownTimeout(Int32 ms);
    // Rows dropped because the database refused them, lost the connection while it may have
    // been storing them, or could not be reached at shutdown.
    Int64 getDroppedRowNum();

private:
    std::unique_ptr<DBLoggerImpl> mImpl;
};

}  // namespace Engine
