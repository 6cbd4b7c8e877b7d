#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Double-reward periods. Main thread only.
class DoubleRewardManager {
public:
    DoubleRewardManager();
    ~DoubleRewardManager();
    DoubleRewardManager(const DoubleRewardManager&) = delete;
    DoubleRewardManager& operator=(const DoubleRewardManager&) = delete;

    // The component while it exists, else null.
    static DoubleRewardManager* getInstance();

    [[nodiscard]] bool loadConfig(const char* path);
    // Works out which periods are in force now.
    void update();

private:
    static DoubleRewardManager* mInstance;

    Engine::ConsoleLogger mLogger;
};
