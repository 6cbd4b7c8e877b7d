#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Role templates read from the settings folder. Main thread only.
class RoleTemplateSet {
public:
    RoleTemplateSet();
    ~RoleTemplateSet();
    RoleTemplateSet(const RoleTemplateSet&) = delete;
    RoleTemplateSet& operator=(const RoleTemplateSet&) = delete;

    // The component while it exists, else null.
    static RoleTemplateSet* getInstance();

    [[nodiscard]] bool loadTemplates(const char* dir);
    void clearAllTemplates();

private:
    static RoleTemplateSet* mInstance;

    Engine::ConsoleLogger mLogger;
};
