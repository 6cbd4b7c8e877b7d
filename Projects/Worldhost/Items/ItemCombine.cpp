#include "Projects/Worldhost/Items/ItemCombine.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

ItemCombine::ItemCombine() : mLogger("ItemCombine") {}

ItemCombine::~ItemCombine() = default;

bool ItemCombine::loadConfig(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}
