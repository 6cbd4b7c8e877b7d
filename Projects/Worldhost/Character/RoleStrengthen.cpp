#include "Projects/Worldhost/Character/RoleStrengthen.h"

#include "Projects/Worldhost/SettingsLoader.h"

RoleStrengthen::RoleStrengthen() : mLogger("RoleStrengthen") {}

RoleStrengthen::~RoleStrengthen() = default;

bool RoleStrengthen::loadConfig(const char* dir) {
    return SettingsLoader::checkFolder(mLogger, dir);
}
