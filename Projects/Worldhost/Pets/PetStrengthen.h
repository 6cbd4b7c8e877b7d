#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Items/Item.h"

class Pet;
class Player;

// A pet's growth: the cost tables of summoning ("petInvoke.txt"), levelling
// ("petUpgrade.txt") and advancing ("petAdvance.txt"), the skills of each stage
// ("petAdvanceSkills.txt"), and the operations that charge them: invoke, upgrade, advance
// and smelting with its refund. Every operation looks up all it needs before it charges, and
// a refused operation changes nothing. Reachable through getInstance() while it exists.
// Main thread only (under the script lock: the operations raise pet events).
class PetStrengthen {
public:
    struct Material {
        Engine::Int32 mType = 0;
        Engine::Int32 mID = 0;
        Engine::Int32 mNum = 0;
    };
    struct PetUpgrade {
        Engine::Int32 mMoney = 0;
        Material mMaterial;
    };
    // stage -> skill ids
    typedef std::map<Engine::Int32, std::vector<Engine::Int32>> AdvanceSkills;
    // item type -> item id -> units
    typedef std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>> MaterialMap;

    PetStrengthen();
    ~PetStrengthen();
    PetStrengthen(const PetStrengthen&) = delete;
    PetStrengthen& operator=(const PetStrengthen&) = delete;

    // The component while it exists, else null.
    static PetStrengthen* getInstance();

    // Reads the four tables from the folder; false (logged) when one cannot be read or
    // "petAdvanceSkills.txt" holds an invalid row.
    [[nodiscard]] bool loadConfig(const char* dir);
    // Whether the four tables exist in the folder (the first missing one is logged).
    bool isConfigReady(const char* dir);
    void clearConfig() {}

    // Skill ids of a pet of that job at that stage, or null.
    const std::vector<Engine::Int32>* getAdvanceSkills(Engine::Int32 job,
                                                       Engine::Int32 stage) const;
    // The table rows, or null.
    const Material* getInvokeCost(Engine::Int32 job) const;
    const PetUpgrade* getUpgradeCost(Engine::Int32 level) const;
    const Material* getAdvanceCost(Engine::Int32 job, Engine::Int32 stage) const;

    // Summons a pet of the job for the player (template job * 1000 + 1) for the job's
    // material; on Err_Ok petIndex names the new pet, attached and saved. The caller makes
    // sure the player has no pet of the job.
    [[nodiscard]] Error invoke(Player* player, Engine::Int32 job, Engine::Int32& petIndex);
    // One level up (template id + 1) for the level's money and material; saves the player
    // and the pet.
    [[nodiscard]] Error upgrade(Player* player, Pet* pet);
    // One stage up for the stage's material; saves the player and the pet.
    [[nodiscard]] Error advance(Player* player, Pet* pet);
    // What smelting the pet would give back: half the money and 80 % of the materials its
    // level-ups cost (single precision, truncated; a material at least 1). Err_Failed for a
    // null player or pet, Err_Unknown when nothing can be refunded.
    [[nodiscard]] Error getSmeltReturn(Player* player, Pet* pet, Engine::Int32& money,
                                       MaterialMap& materials);
    // Returns the pet to level 1 of its job (stage, talents, slot and identity kept) and
    // gives the refund.
    [[nodiscard]] Error smelt(Player* player, Pet* pet);

private:
    bool loadInvoke(const std::string& path);
    bool loadUpgrade(const std::string& path);
    bool loadAdvance(const std::string& path);
    bool loadAdvanceSkills(const std::string& path);
    // The last valid "type,id,count" item of a ";" list; false when none is valid.
    bool parseMaterials(const char* list, Material& material);
    bool internalGetSmeltReturn(Player* player, Pet* pet, Engine::Int32& money,
                                MaterialMap& materials);

    static PetStrengthen* mInstance;

    Engine::ConsoleLogger mLogger;
    std::unordered_map<Engine::Int32, Material> mPetInvoke;     // job -> cost
    std::unordered_map<Engine::Int32, PetUpgrade> mPetUpgrade;  // level -> cost to the next
    // job -> stage -> cost to the next
    std::unordered_map<Engine::Int32, std::unordered_map<Engine::Int32, Material>> mPetAdvance;
    std::map<Engine::Int32, AdvanceSkills> mPetAdvanceSkills;  // job -> stage -> skills
};
