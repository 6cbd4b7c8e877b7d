#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Talent upgrade tables. Main thread only.
class TalentStrengthen {
public:
    TalentStrengthen();
    ~TalentStrengthen();
    TalentStrengthen(const TalentStrengthen&) = delete;
    TalentStrengthen& operator=(const TalentStrengthen&) = delete;

    [[nodiscard]] bool loadConfig(const char* dir);

private:
    Engine::ConsoleLogger mLogger;
};
