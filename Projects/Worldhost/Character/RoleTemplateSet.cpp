#include "Projects/Worldhost/Character/RoleTemplateSet.h"

#include "Projects/Worldhost/SettingsLoader.h"

RoleTemplateSet* RoleTemplateSet::mInstance = nullptr;

RoleTemplateSet::RoleTemplateSet() : mLogger("RoleTemplateSet") { mInstance = this; }

RoleTemplateSet::~RoleTemplateSet() {
    if (mInstance == this) mInstance = nullptr;
}

RoleTemplateSet* RoleTemplateSet::getInstance() { return mInstance; }

bool RoleTemplateSet::loadTemplates(const char* dir) {
    return SettingsLoader::checkFolder(mLogger, dir);
}

void RoleTemplateSet::clearAllTemplates() {}
