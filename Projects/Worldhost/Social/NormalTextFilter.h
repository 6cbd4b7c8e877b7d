#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The chat text filter. Main thread only.
class NormalTextFilter {
public:
    NormalTextFilter();
    ~NormalTextFilter();
    NormalTextFilter(const NormalTextFilter&) = delete;
    NormalTextFilter& operator=(const NormalTextFilter&) = delete;

    // The component while it exists, else null.
    static NormalTextFilter* getInstance();

    [[nodiscard]] bool loadConfig(const char* path);

private:
    static NormalTextFilter* mInstance;

    Engine::ConsoleLogger mLogger;
};
