#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Pet invoke, upgrade, advance and advance-skill tables. Main thread only.
class PetStrengthen {
public:
    PetStrengthen();
    ~PetStrengthen();
    PetStrengthen(const PetStrengthen&) = delete;
    PetStrengthen& operator=(const PetStrengthen&) = delete;

    [[nodiscard]] bool loadConfig(const char* dir);

private:
    Engine::ConsoleLogger mLogger;
};
