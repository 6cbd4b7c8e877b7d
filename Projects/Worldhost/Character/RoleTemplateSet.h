#pragma once

#include <memory>
#include <unordered_map>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Character/RoleTemplate.h"

// Role templates of "role1.txt" .. "role3.txt", keyed by template id (job * 1000 + level).
// Filled once at start-up, read-only afterwards. Main thread only.
class RoleTemplateSet {
public:
    RoleTemplateSet();
    ~RoleTemplateSet();
    RoleTemplateSet(const RoleTemplateSet&) = delete;
    RoleTemplateSet& operator=(const RoleTemplateSet&) = delete;

    // The component while it exists, else null.
    static RoleTemplateSet* getInstance();

    // Reads the three role files of the folder (folder + file name). A missing file is
    // logged and skipped; a repeated id fails the load (the templates read so far stay).
    [[nodiscard]] bool loadTemplates(const char* folder);
    // True when all three files are accessible; else logs the first missing path.
    bool isConfigReady(const char* folder);
    const RoleTemplate* getTemplate(Engine::Int32 id) const;
    void clearAllTemplates();

private:
    static RoleTemplateSet* mInstance;

    Engine::ConsoleLogger mLogger;
    std::unordered_map<Engine::Int32, std::unique_ptr<RoleTemplate>> mRoleTemplates;
};
