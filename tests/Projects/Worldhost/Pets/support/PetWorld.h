#pragma once

#include <string>
#include <vector>

#include "Projects/Worldhost/Character/support/CharacterWorld.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Pets/PetStrengthen.h"
#include "Projects/Worldhost/Pets/PetTalentTemplate.h"
#include "Projects/Worldhost/Pets/PetTemplateSet.h"

// The character world with the pet components: templates, growth tables, talents and the
// pet pool, each empty until a test loads tables into it. Without an interpreter: pets have
// no twins and raise no events.
class PetWorld : public CharacterWorld {
protected:
    // Header lines of the pet tables.
    static const char kPetHeader[];
    static const char kStageHeader[];
    static const char kTalentHeader[];

    PetWorld();

    // Writes "pet.txt" and "petQuality.txt" from rows and loads them.
    bool loadTemplates(const std::vector<std::string>& pets,
                       const std::vector<std::string>& stages);
    // Writes the four growth tables from rows and loads them.
    bool loadStrengthen(const std::vector<std::string>& invoke,
                        const std::vector<std::string>& upgrade,
                        const std::vector<std::string>& advance,
                        const std::vector<std::string>& skills);
    // Writes "petTalent.txt" from rows and loads it.
    bool loadTalents(const std::vector<std::string>& rows);
    // A "pet.txt" row: id, job and level from the id, base values, and the skill columns.
    static std::string petRow(Engine::Int32 id, const std::vector<Engine::Int32>& values,
                              Engine::Int32 skillID = 0, const std::string& learned = "",
                              const std::string& listed = "");
    // A "petTalent.txt" row of a talent with one attribute bonus (attrib -1: none).
    struct TalentRow {
        Engine::Int32 mJob = 1;
        Engine::Int32 mId = 1;
        Engine::Int32 mAttrib = -1;
        Engine::Int32 mAddition = 0;
        Engine::Int32 mPercent = 0;
        Engine::Int32 mSkillID = 0;
        Engine::Int32 mSkillAddition = 0;
        std::string mPrerequisites;
        Engine::Int32 mMaxActivate = 1;
        Engine::Int32 mBattlePoint = 0;
        Engine::Int32 mPointCost = 1;
        std::string mMaterials = "5,5001,0";
        Engine::Int32 mMoney = 0;
    };
    static std::string talentRow(const TalentRow& row);

    // A pet of the template given to the player; null when it cannot be made.
    Pet* givePet(Player* player, Engine::Int32 templateID);

    PetTemplateSet mPetTemplates;
    PetStrengthen mPetStrengthen;
    PetTalentTemplate mPetTalents;
    PetSet mPets;
};
