#include "Projects/Worldhost/Character/SkillSet.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

SkillSet* SkillSet::mInstance = nullptr;

SkillSet::SkillSet() : mLogger("SkillSet") { mInstance = this; }

SkillSet::~SkillSet() {
    if (mInstance == this) mInstance = nullptr;
}

SkillSet* SkillSet::getInstance() { return mInstance; }

bool SkillSet::loadTemplates(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}

void SkillSet::clearTemplates() {}
