#pragma once

#include <memory>
#include <unordered_map>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Pets/PetTemplate.h"

// The pet templates of "pet.txt" (template id = job * 1000 + level) and the stage
// percentages of "petQuality.txt" by job and stage, read once at start-up. Reachable through
// getInstance() while it exists. Main thread only.
class PetTemplateSet {
public:
    PetTemplateSet();
    ~PetTemplateSet();
    PetTemplateSet(const PetTemplateSet&) = delete;
    PetTemplateSet& operator=(const PetTemplateSet&) = delete;

    // The component while it exists, else null.
    static PetTemplateSet* getInstance();

    // Reads "pet.txt" and "petQuality.txt" from the folder. A table that cannot be read is
    // logged and skipped; false only for a repeated template id.
    [[nodiscard]] bool loadTemplates(const char* dir);
    // Whether both tables exist in the folder (the first missing one is logged).
    bool isConfigReady(const char* dir);
    void clearAllTemplates();

    const PetTemplate* getTemplate(Engine::Int32 id) const;
    const PetStageTemplate* getStageTemplate(Engine::Int32 job, Engine::Int32 stage) const;

    // Adds a template (tests and tools); false, nothing changed, when its id is taken.
    bool addTemplate(std::unique_ptr<PetTemplate> petTemplate);
    // Adds or replaces the stage template of its (job, stage).
    void addStageTemplate(std::unique_ptr<PetStageTemplate> stageTemplate);

private:
    bool loadPets(const char* dir);
    void loadStages(const char* dir);

    static PetTemplateSet* mInstance;

    Engine::ConsoleLogger mLogger;
    std::unordered_map<Engine::Int32, std::unique_ptr<PetTemplate>> mPetTemplates;
    // job -> stage -> percentages
    std::unordered_map<Engine::Int32,
                       std::unordered_map<Engine::Int32, std::unique_ptr<PetStageTemplate>>>
        mPetStageTemplates;
};
