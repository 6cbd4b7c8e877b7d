#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The pet talent table. Main thread only.
class PetTalentTemplate {
public:
    PetTalentTemplate();
    ~PetTalentTemplate();
    PetTalentTemplate(const PetTalentTemplate&) = delete;
    PetTalentTemplate& operator=(const PetTalentTemplate&) = delete;

    [[nodiscard]] bool loadConfig(const char* dir);

private:
    Engine::ConsoleLogger mLogger;
};
