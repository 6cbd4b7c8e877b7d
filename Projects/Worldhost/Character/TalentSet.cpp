#include "Projects/Worldhost/Character/TalentSet.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

TalentSet* TalentSet::mInstance = nullptr;

TalentSet::TalentSet() : mLogger("TalentSet") { mInstance = this; }

TalentSet::~TalentSet() {
    if (mInstance == this) mInstance = nullptr;
}

TalentSet* TalentSet::getInstance() { return mInstance; }

bool TalentSet::loadTemplates(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}

void TalentSet::clearTemplates() {}
