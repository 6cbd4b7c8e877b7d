#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Shared attributes of a player's roles. Main thread only.
class SharedAttribute {
public:
    SharedAttribute();
    ~SharedAttribute();
    SharedAttribute(const SharedAttribute&) = delete;
    SharedAttribute& operator=(const SharedAttribute&) = delete;

    // The component while it exists, else null.
    static SharedAttribute* getInstance();

    [[nodiscard]] bool loadConfig(const char* path);

private:
    static SharedAttribute* mInstance;

    Engine::ConsoleLogger mLogger;
};
