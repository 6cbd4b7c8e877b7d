#pragma once

#include <memory>
#include <unordered_map>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Character/Talent.h"

// Talent definitions. A load merges into the live table: records keep their address, so
// pointers handed out stay valid until shutdown. Main thread only.
class TalentSet {
public:
    TalentSet();
    ~TalentSet();
    TalentSet(const TalentSet&) = delete;
    TalentSet& operator=(const TalentSet&) = delete;

    // The component while it exists, else null.
    static TalentSet* getInstance();

    // False after "Load %s failed." or a repeated id (the live table then unchanged).
    [[nodiscard]] bool loadTemplates(const char* path);
    void clearTemplates();
    const Talent* getTalent(Engine::Int32 id) const;

private:
    static TalentSet* mInstance;

    Engine::ConsoleLogger mLogger;
    std::unordered_map<Engine::Int32, std::unique_ptr<Talent>> mTalents;
};
