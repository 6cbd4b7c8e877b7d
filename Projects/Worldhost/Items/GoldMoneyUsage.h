#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Gold-money price ladders. Main thread only.
class GoldMoneyUsage {
public:
    GoldMoneyUsage();
    ~GoldMoneyUsage();
    GoldMoneyUsage(const GoldMoneyUsage&) = delete;
    GoldMoneyUsage& operator=(const GoldMoneyUsage&) = delete;

    // The component while it exists, else null.
    static GoldMoneyUsage* getInstance();

    [[nodiscard]] bool loadCostConfig(const char* path);

private:
    static GoldMoneyUsage* mInstance;

    Engine::ConsoleLogger mLogger;
};
