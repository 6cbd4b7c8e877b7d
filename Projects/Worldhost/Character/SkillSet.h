#pragma once

#include <memory>
#include <unordered_map>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Character/Skill.h"

// Skill definitions. A load merges into the live table: records keep their address, so
// pointers handed out stay valid until shutdown. Main thread only.
class SkillSet {
public:
    SkillSet();
    ~SkillSet();
    SkillSet(const SkillSet&) = delete;
    SkillSet& operator=(const SkillSet&) = delete;

    // The component while it exists, else null.
    static SkillSet* getInstance();

    // False after "Load %s failed." or a repeated id (the live table then unchanged).
    [[nodiscard]] bool loadTemplates(const char* path);
    void clearTemplates();
    const Skill* getSkill(Engine::Int32 id) const;

private:
    static SkillSet* mInstance;

    Engine::ConsoleLogger mLogger;
    std::unordered_map<Engine::Int32, std::unique_ptr<Skill>> mSkills;
};
