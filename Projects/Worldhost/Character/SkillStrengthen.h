#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Skill upgrade tables. Main thread only.
class SkillStrengthen {
public:
    SkillStrengthen();
    ~SkillStrengthen();
    SkillStrengthen(const SkillStrengthen&) = delete;
    SkillStrengthen& operator=(const SkillStrengthen&) = delete;

    [[nodiscard]] bool loadConfig(const char* dir);

private:
    Engine::ConsoleLogger mLogger;
};
