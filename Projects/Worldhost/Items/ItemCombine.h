#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Item combine recipes. Main thread only.
class ItemCombine {
public:
    ItemCombine();
    ~ItemCombine();
    ItemCombine(const ItemCombine&) = delete;
    ItemCombine& operator=(const ItemCombine&) = delete;

    [[nodiscard]] bool loadConfig(const char* path);

private:
    Engine::ConsoleLogger mLogger;
};
