#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Pet templates. Main thread only.
class PetTemplateSet {
public:
    PetTemplateSet();
    ~PetTemplateSet();
    PetTemplateSet(const PetTemplateSet&) = delete;
    PetTemplateSet& operator=(const PetTemplateSet&) = delete;

    // The component while it exists, else null.
    static PetTemplateSet* getInstance();

    [[nodiscard]] bool loadTemplates(const char* dir);

private:
    static PetTemplateSet* mInstance;

    Engine::ConsoleLogger mLogger;
};
