#include "Projects/Worldhost/Pets/PetStrengthen.h"

#include "Projects/Worldhost/SettingsLoader.h"

PetStrengthen::PetStrengthen() : mLogger("PetStrengthen") {}

PetStrengthen::~PetStrengthen() = default;

bool PetStrengthen::loadConfig(const char* dir) {
    return SettingsLoader::checkFolder(mLogger, dir);
}
