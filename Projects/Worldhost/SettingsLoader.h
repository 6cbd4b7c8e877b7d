#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/TabFile.h"

// Shared first step of the settings loaders: read a tab-separated table, or check a
// settings folder. Both log "Load %s failed." with the path and give false when the file
// or folder cannot be read. Thread safe (no state).
class SettingsLoader {
public:
    SettingsLoader() = delete;

    [[nodiscard]] static bool loadTable(Engine::TabFile& table, Engine::ConsoleLogger& logger,
                                        const char* path);
    [[nodiscard]] static bool checkFolder(Engine::ConsoleLogger& logger, const char* dir);
};
