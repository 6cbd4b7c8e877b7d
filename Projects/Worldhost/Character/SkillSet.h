#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Skill definitions. Main thread only.
class SkillSet {
public:
    SkillSet();
    ~SkillSet();
    SkillSet(const SkillSet&) = delete;
    SkillSet& operator=(const SkillSet&) = delete;

    // The component while it exists, else null.
    static SkillSet* getInstance();

    [[nodiscard]] bool loadTemplates(const char* path);
    void clearTemplates();

private:
    static SkillSet* mInstance;

    Engine::ConsoleLogger mLogger;
};
