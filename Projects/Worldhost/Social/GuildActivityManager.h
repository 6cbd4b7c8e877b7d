#pragma once

#include "Engine/Types.h"

// Guild activities. Main thread only.
class GuildActivityManager {
public:
    GuildActivityManager();
    ~GuildActivityManager();
    GuildActivityManager(const GuildActivityManager&) = delete;
    GuildActivityManager& operator=(const GuildActivityManager&) = delete;

    // The component while it exists, else null.
    static GuildActivityManager* getInstance();

    void clearActivities();

private:
    static GuildActivityManager* mInstance;
};
