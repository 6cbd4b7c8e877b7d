#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The role-name filter. Main thread only.
class NameFilter {
public:
    NameFilter();
    ~NameFilter();
    NameFilter(const NameFilter&) = delete;
    NameFilter& operator=(const NameFilter&) = delete;

    // The component while it exists, else null.
    static NameFilter* getInstance();

    [[nodiscard]] bool loadConfig(const char* path);
    // True when the filter refuses the name.
    bool check(const char* name);

private:
    static NameFilter* mInstance;

    Engine::ConsoleLogger mLogger;
};
