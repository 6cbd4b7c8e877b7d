#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Database/DBSystem.h"
#include "Engine/Types.h"

// Gift codes and invitation codes with their database. Main thread only.
class ActiveKeyManager {
public:
    ActiveKeyManager();
    ~ActiveKeyManager();
    ActiveKeyManager(const ActiveKeyManager&) = delete;
    ActiveKeyManager& operator=(const ActiveKeyManager&) = delete;

    static ActiveKeyManager* getInstance();

    // Starts the gift-code database's executor; false when it cannot start.
    [[nodiscard]] bool startup(Engine::Int32 serverID, Engine::Int32 workerNum,
                               const char* hostname, const char* username, const char* password,
                               const char* database, Engine::Int32 hostport);
    void update();
    void shutdown();

    // Queues the record of a new character; false when the feature is off or the query
    // cannot be queued.
    bool playercreate(const char* account, const char* uid);

    void setOpen(bool open) { mIsOpen = open; }
    bool isOpen() const { return mIsOpen; }

    static constexpr Engine::Int32 kParamBufferSize = 262144;
    static constexpr Engine::Int32 kResultBufferSize = 262144;

private:
    static ActiveKeyManager* mInstance;

    Engine::ConsoleLogger mLogger;
    Engine::DB::DBSystem mDBSystem;
    Engine::Int32 mServerID;
    bool mStarted;
    bool mIsOpen;
};
