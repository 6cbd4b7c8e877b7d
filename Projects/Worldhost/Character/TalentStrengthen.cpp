#include "Projects/Worldhost/Character/TalentStrengthen.h"

#include "Projects/Worldhost/SettingsLoader.h"

TalentStrengthen::TalentStrengthen() : mLogger("TalentStrengthen") {}

TalentStrengthen::~TalentStrengthen() = default;

bool TalentStrengthen::loadConfig(const char* dir) {
    return SettingsLoader::checkFolder(mLogger, dir);
}
