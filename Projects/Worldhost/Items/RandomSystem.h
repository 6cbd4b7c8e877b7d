#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The lottery: prices and pools. Main thread only.
class RandomSystem {
public:
    RandomSystem();
    ~RandomSystem();
    RandomSystem(const RandomSystem&) = delete;
    RandomSystem& operator=(const RandomSystem&) = delete;

    // The component while it exists, else null.
    static RandomSystem* getInstance();

    [[nodiscard]] bool loadCost(const char* path);
    [[nodiscard]] bool loadConfigs(const char* path);

private:
    static RandomSystem* mInstance;

    Engine::ConsoleLogger mLogger;
};
