/*
 * Gives settings loaders a shared check that stops a null path before the load or access test and
 * logs a non-null string in its place, as %s requires.
 */
#include "Projects/Worldhost/SettingsLoader.h"

#include "Engine/FileUtils.h"

bool SettingsLoader::loadTable(Engine::TabFile& table, Engine::ConsoleLogger& logger,
                               const char* path) {
    if (path == nullptr || !table.load(path)) {
        logger.error("Load %s failed.", path ? path : "");
        return false;
    }
    return true;
}

bool SettingsLoader::checkFolder(Engine::ConsoleLogger& logger, const char* dir) {
    if (dir == nullptr || !Engine::FileUtils::canAccessPath(dir)) {
        logger.error("Load %s failed.", dir ? dir : "");
        return false;
    }
    return true;
}
