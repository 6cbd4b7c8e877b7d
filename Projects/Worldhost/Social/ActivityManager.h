#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The schedule of time-limited activities. Main thread only.
class ActivityManager {
public:
    ActivityManager();
    ~ActivityManager();
    ActivityManager(const ActivityManager&) = delete;
    ActivityManager& operator=(const ActivityManager&) = delete;

    // The component while it exists, else null.
    static ActivityManager* getInstance();

    [[nodiscard]] bool loadConfig(const char* path);
    // Hands each activity's settings to the scripts when its window changes.
    void update();
    void clearActivities();

private:
    static ActivityManager* mInstance;

    Engine::ConsoleLogger mLogger;
};
