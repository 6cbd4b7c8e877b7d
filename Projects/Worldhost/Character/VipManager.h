#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// VIP level and purchase-count tables. Main thread only.
class VipManager {
public:
    VipManager();
    ~VipManager();
    VipManager(const VipManager&) = delete;
    VipManager& operator=(const VipManager&) = delete;

    // The component while it exists, else null.
    static VipManager* getInstance();

    [[nodiscard]] bool loadBuyNumConfig(const char* path);
    [[nodiscard]] bool loadVipLevelConfig(const char* path);

private:
    static VipManager* mInstance;

    Engine::ConsoleLogger mLogger;
};
