#pragma once

#include <map>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/TabFile.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Pets/PetTalent.h"

// The talent trees of the pet jobs, read once from "petTalent.txt". Reachable through
// getInstance() while it exists. Main thread only.
class PetTalentTemplate {
public:
    // talent id -> talent
    typedef std::map<Engine::Int32, PetTalent> PetTalents;
    // job -> talents
    typedef std::map<Engine::Int32, PetTalents> PetTalentsTemplate;
    static constexpr char ConfigFileName[] = "petTalent.txt";

    PetTalentTemplate();
    ~PetTalentTemplate();
    PetTalentTemplate(const PetTalentTemplate&) = delete;
    PetTalentTemplate& operator=(const PetTalentTemplate&) = delete;

    // The component while it exists, else null.
    static PetTalentTemplate* getInstance();

    // Reads the table from the folder; false (logged with the row) at the first invalid row,
    // which keeps what was entered before it.
    [[nodiscard]] bool loadConfig(const char* dir);

    const PetTalents* getTalents(Engine::Int32 job) const;
    const PetTalent* getTalent(Engine::Int32 job, Engine::Int32 talentId) const;

private:
    bool loadRow(const Engine::TabFile& table, Engine::Int32 row);
    bool parsePrerequisites(const std::string& text, const PetTalents& talents, Engine::Int32 ownId,
                            PetTalent& talent);
    bool parseMaterials(const std::string& text, PetTalent& talent);

    static PetTalentTemplate* mInstance;

    Engine::ConsoleLogger mLogger;
    PetTalentsTemplate mTalentsTemplate;
};
