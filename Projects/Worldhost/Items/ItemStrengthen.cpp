#include "Projects/Worldhost/Items/ItemStrengthen.h"

#include "Projects/Worldhost/SettingsLoader.h"

ItemStrengthen::ItemStrengthen() : mLogger("ItemStrengthen") {}

ItemStrengthen::~ItemStrengthen() = default;

bool ItemStrengthen::loadConfig(const char* dir) {
    return SettingsLoader::checkFolder(mLogger, dir);
}
