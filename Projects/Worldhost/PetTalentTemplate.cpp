/*
 * Hands the settings folder to SettingsLoader::checkFolder with its own logger and returns that
 * answer.
 */
#include "Projects/Worldhost/PetTalentTemplate.h"

#include "Projects/Worldhost/SettingsLoader.h"

PetTalentTemplate::PetTalentTemplate() : mLogger("PetTalentTemplate") {}

PetTalentTemplate::~PetTalentTemplate() = default;

bool PetTalentTemplate::loadConfig(const char* dir) {
    return SettingsLoader::checkFolder(mLogger, dir);
}
