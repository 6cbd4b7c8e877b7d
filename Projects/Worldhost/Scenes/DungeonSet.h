#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The dungeons by id. Main thread only.
class DungeonSet {
public:
    DungeonSet();
    ~DungeonSet();
    DungeonSet(const DungeonSet&) = delete;
    DungeonSet& operator=(const DungeonSet&) = delete;

    // The component while it exists, else null.
    static DungeonSet* getInstance();

    [[nodiscard]] bool loadDungeons(const char* path);
    void clearAllDungeons();

private:
    static DungeonSet* mInstance;

    Engine::ConsoleLogger mLogger;
};
