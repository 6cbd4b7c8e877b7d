#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Talent definitions. Main thread only.
class TalentSet {
public:
    TalentSet();
    ~TalentSet();
    TalentSet(const TalentSet&) = delete;
    TalentSet& operator=(const TalentSet&) = delete;

    // The component while it exists, else null.
    static TalentSet* getInstance();

    [[nodiscard]] bool loadTemplates(const char* path);
    void clearTemplates();

private:
    static TalentSet* mInstance;

    Engine::ConsoleLogger mLogger;
};
