#include "Projects/Worldhost/Pets/PetTalentTemplate.h"

#include "Engine/FileUtils.h"

PetTalentTemplate::PetTalentTemplate() : mLogger("PetTalentTemplate") {}

PetTalentTemplate::~PetTalentTemplate() = default;

bool PetTalentTemplate::loadConfig(const char* dir) {
    if (dir == nullptr || !Engine::FileUtils::canAccessPath(dir)) {
        mLogger.error("Loading config file failed.");
        return false;
    }
    return true;
}
