/*
 * Publishes the most recently constructed object through getInstance() until it is destroyed;
 * loading returns the result of the shared folder check.
 */
#include "Projects/Worldhost/PetTemplateSet.h"

#include "Projects/Worldhost/SettingsLoader.h"

PetTemplateSet* PetTemplateSet::mInstance = nullptr;

PetTemplateSet::PetTemplateSet() : mLogger("PetTemplateSet") { mInstance = this; }

PetTemplateSet::~PetTemplateSet() {
    if (mInstance == this) mInstance = nullptr;
}

PetTemplateSet* PetTemplateSet::getInstance() { return mInstance; }

bool PetTemplateSet::loadTemplates(const char* dir) {
    return SettingsLoader::checkFolder(mLogger, dir);
}
