#include "Projects/Worldhost/Pets/PetTemplateSet.h"

#include "Engine/FileUtils.h"

PetTemplateSet* PetTemplateSet::mInstance = nullptr;

PetTemplateSet::PetTemplateSet() : mLogger("PetTemplateSet") { mInstance = this; }

PetTemplateSet::~PetTemplateSet() {
    if (mInstance == this) mInstance = nullptr;
}

PetTemplateSet* PetTemplateSet::getInstance() { return mInstance; }

bool PetTemplateSet::loadTemplates(const char* dir) {
    if (dir == nullptr || !Engine::FileUtils::canAccessPath(dir)) {
        mLogger.error("Load config %s failed.", dir ? dir : "");
        return false;
    }
    return true;
}
