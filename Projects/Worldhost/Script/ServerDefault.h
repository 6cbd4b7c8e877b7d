#pragma once

#include <string>

#include "Engine/Types.h"

// The scripts' settings store: a folder per server id. Main thread only.
class ServerDefault {
public:
    ServerDefault();
    ~ServerDefault();
    ServerDefault(const ServerDefault&) = delete;
    ServerDefault& operator=(const ServerDefault&) = delete;

    // Sets the store's folder to base + "svr_<serverID>/" and creates it; false when it cannot
    // be made.
    bool startup(Engine::Int32 serverID, const char* base);
    const std::string& getPath() const { return mPath; }
    void shutdown();

private:
    std::string mPath;
};
