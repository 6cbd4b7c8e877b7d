#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Battle-point weights. Main thread only.
class Power {
public:
    Power();
    ~Power();
    Power(const Power&) = delete;
    Power& operator=(const Power&) = delete;

    // The component while it exists, else null.
    static Power* getInstance();

    [[nodiscard]] bool loadConfig(const char* path);

private:
    static Power* mInstance;

    Engine::ConsoleLogger mLogger;
};
