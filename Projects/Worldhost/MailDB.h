#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Database/DBSystem.h"
#include "Engine/Types.h"

// The mail database gateway over the asynchronous query executor. Main thread only:
// results reach their callbacks only inside update().
class MailDB {
public:
    MailDB();
    ~MailDB();
    MailDB(const MailDB&) = delete;
    MailDB& operator=(const MailDB&) = delete;

    static MailDB* getInstance();

    // Starts the executor; false, with nothing further logged here, when it cannot start.
    [[nodiscard]] bool startup(Engine::Int32 serverID, Engine::Int32 workerNum,
                               const char* hostname, const char* username, const char* password,
                               const char* database, Engine::Int32 hostport);
    void update();
    // Runs what is queued and stops the workers; harmless when never started.
    void shutdown();

    bool isStarted() const { return mStarted; }

    static constexpr Engine::Int32 kParamBufferSize = 1048576;
    static constexpr Engine::Int32 kResultBufferSize = 1048576;

private:
    static MailDB* mInstance;

    Engine::ConsoleLogger mLogger;
    Engine::DB::DBSystem mDBSystem;
    Engine::Int32 mServerID;
    bool mStarted;
};
