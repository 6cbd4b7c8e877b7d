#pragma once

#include <string>
#include <vector>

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
    // A name that is refused when a text equals it whole (talk-NPC names).
    void addMaskWord(const char* name);

private:
    static NameFilter* mInstance;

    std::vector<std::string> mMaskWords;

    Engine::ConsoleLogger mLogger;
};
