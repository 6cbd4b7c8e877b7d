#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Persistence/DBGateway.h"

// Gift codes and invitation codes with their database. Main thread only.
class ActiveKeyManager : public DBGateway {
public:
    ActiveKeyManager();
    ~ActiveKeyManager();

    static ActiveKeyManager* getInstance();

    // Queues the record of a new character; false when the feature is off or the query
    // cannot be queued.
    bool playercreate(const char* account, const char* uid);

    void setOpen(bool open) { mIsOpen = open; }
    bool isOpen() const { return mIsOpen; }

    static constexpr Engine::Int32 kParamBufferSize = 262144;
    static constexpr Engine::Int32 kResultBufferSize = 262144;

private:
    static ActiveKeyManager* mInstance;

    bool mIsOpen;
};
