#include "Projects/Worldhost/Character/SkillStrengthen.h"

#include "Projects/Worldhost/SettingsLoader.h"

SkillStrengthen::SkillStrengthen() : mLogger("SkillStrengthen") {}

SkillStrengthen::~SkillStrengthen() = default;

bool SkillStrengthen::loadConfig(const char* dir) {
    return SettingsLoader::checkFolder(mLogger, dir);
}
