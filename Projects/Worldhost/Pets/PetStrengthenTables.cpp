// The cost tables of pet growth and the skills of each stage.

#include <vector>

#include "Engine/FileUtils.h"
#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Pets/PetNumberText.h"
#include "Projects/Worldhost/Pets/PetStrengthen.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

const char kInvokeFile[] = "petInvoke.txt";
const char kUpgradeFile[] = "petUpgrade.txt";
const char kAdvanceFile[] = "petAdvance.txt";
const char kAdvanceSkillsFile[] = "petAdvanceSkills.txt";

// Zero-based column positions in each table. They must change together with the column order of
// the files.
enum InvokeColumn : Engine::Int32 { IC_Job = 0, IC_Materials = 1 };
enum UpgradeColumn : Engine::Int32 { UC_Level = 0, UC_Money = 1, UC_Materials = 2 };
enum AdvanceColumn : Engine::Int32 { AC_Job = 0, AC_Stage = 1, AC_Materials = 2 };
enum AdvanceSkillsColumn : Engine::Int32 { SC_Job = 0, SC_Stage = 1, SC_Skills = 2 };

const size_t kMaterialFields = 3;  // type, id, count
const Engine::Int32 kFirstJob = 1;
const Engine::Int32 kFirstStage = 1;

std::string joinPath(const char* dir, const char* file) {
    // No separator is added, so dir must end with one: "conf/" gives "conf/petInvoke.txt", but
    // "conf" gives "confpetInvoke.txt". A null dir leaves the bare file name.
    return std::string(dir != nullptr ? dir : "") + file;
}

}  // namespace

PetStrengthen* PetStrengthen::mInstance = nullptr;

// The object built last becomes the one that getInstance() returns.
PetStrengthen::PetStrengthen() : mLogger("PetStrengthen") { mInstance = this; }

PetStrengthen::~PetStrengthen() {
    // Cleared only if this object is still the registered one, so destroying an older object does
    // not hide a newer one.
    if (mInstance == this) mInstance = nullptr;
}

PetStrengthen* PetStrengthen::getInstance() { return mInstance; }

bool PetStrengthen::loadConfig(const char* dir) {
    // Loading stops at the first table that fails; the tables after it are not read, while those
    // before it stay loaded.
    return loadInvoke(joinPath(dir, kInvokeFile)) && loadUpgrade(joinPath(dir, kUpgradeFile)) &&
           loadAdvance(joinPath(dir, kAdvanceFile)) &&
           loadAdvanceSkills(joinPath(dir, kAdvanceSkillsFile));
}

bool PetStrengthen::isConfigReady(const char* dir) {
    for (const char* file : {kInvokeFile, kUpgradeFile, kAdvanceFile, kAdvanceSkillsFile}) {
        // Built with the same joinPath as in loadConfig, so the check covers exactly the paths
        // that loading opens.
        const std::string path = joinPath(dir, file);
        if (!Engine::FileUtils::canAccessPath(path.c_str())) {
            mLogger.error("can not find config %s", path.c_str());
            return false;
        }
    }
    return true;
}

const std::vector<Engine::Int32>* PetStrengthen::getAdvanceSkills(Engine::Int32 job,
                                                                  Engine::Int32 stage) const {
    // The lookups use find, so asking for an absent row does not create one. The returned pointer
    // leads into the table itself: the caller does not own it and must not keep it beyond the life
    // of this component.
    auto byJob = mPetAdvanceSkills.find(job);
    if (byJob == mPetAdvanceSkills.end()) return nullptr;
    auto found = byJob->second.find(stage);
    return found != byJob->second.end() ? &found->second : nullptr;
}

const PetStrengthen::Material* PetStrengthen::getInvokeCost(Engine::Int32 job) const {
    auto found = mPetInvoke.find(job);
    return found != mPetInvoke.end() ? &found->second : nullptr;
}

const PetStrengthen::PetUpgrade* PetStrengthen::getUpgradeCost(Engine::Int32 level) const {
    // A null result carries meaning for the callers: upgrade takes a missing row as the end of the
    // level range.
    auto found = mPetUpgrade.find(level);
    return found != mPetUpgrade.end() ? &found->second : nullptr;
}

const PetStrengthen::Material* PetStrengthen::getAdvanceCost(Engine::Int32 job,
                                                             Engine::Int32 stage) const {
    auto byJob = mPetAdvance.find(job);
    // An unknown job and an unknown stage both give null here; advance checks the job itself to
    // tell them apart.
    if (byJob == mPetAdvance.end()) return nullptr;
    auto found = byJob->second.find(stage);
    return found != byJob->second.end() ? &found->second : nullptr;
}

bool PetStrengthen::parseMaterials(const char* list, Material& material) {
    bool any = false;
    std::vector<std::string> items;
    Engine::StringUtils::splitString(list != nullptr ? list : "", ";", items);
    for (const std::string& item : items) {
        // Empty pieces, as between two semicolons, are skipped without an error.
        if (item.empty()) continue;
        std::vector<std::string> parts;
        Engine::StringUtils::splitString(item, ",", parts);
        // An item with the wrong number of fields is logged and skipped, and the rest of the list
        // is still read: "3,1001;3,1002,5" drops the first item and yields type 3, id 1002, count
        // 5.
        if (parts.size() != kMaterialFields) {
            mLogger.error("material %s parse failed.", Engine::StringUtils::logText(item).c_str());
            continue;
        }
        // Each accepted item overwrites all three fields, so the last one wins and values of two
        // items never mix: "1,5,2;1,6,3" leaves 1, 6, 3.
        material.mType = Engine::StringUtils::toInteger(parts[0].c_str());
        material.mID = Engine::StringUtils::toInteger(parts[1].c_str());
        material.mNum = Engine::StringUtils::toInteger(parts[2].c_str());
        any = true;
    }
    // When this is false the material is as the caller passed it, which for the loaders below
    // means all zeros.
    return any;
}

bool PetStrengthen::loadInvoke(const std::string& path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path.c_str())) return false;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        Material material;
        // A row without a valid material is left out, so invoke finds no cost and refuses the job
        // instead of summoning for free.
        if (parseMaterials(table.getString(row, IC_Materials, ""), material)) {
            mPetInvoke[table.getInteger(row, IC_Job, 0)] = material;
        }
    }
    return true;
}

bool PetStrengthen::loadUpgrade(const std::string& path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path.c_str())) return false;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        PetUpgrade cost;
        cost.mMoney = table.getInteger(row, UC_Money, 0);
        (void)parseMaterials(table.getString(row, UC_Materials, ""), cost.mMaterial);
        // The row is stored even without a material. Dropping it would make the level look like
        // the end of the table and stop upgrades there. A repeated level replaces the earlier row.
        mPetUpgrade[table.getInteger(row, UC_Level, 0)] = cost;
    }
    return true;
}

bool PetStrengthen::loadAdvance(const std::string& path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path.c_str())) return false;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        // A row without a valid material costs nothing.
        Material material;
        (void)parseMaterials(table.getString(row, AC_Materials, ""), material);
        // The first row of a job creates its inner map; a repeated job and stage replaces the
        // earlier cost.
        mPetAdvance[table.getInteger(row, AC_Job, 0)][table.getInteger(row, AC_Stage, 0)] =
            material;
    }
    return true;
}

bool PetStrengthen::loadAdvanceSkills(const std::string& path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path.c_str())) return false;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 job = table.getInteger(row, SC_Job, 0);
        const Engine::Int32 stage = table.getInteger(row, SC_Stage, 0);
        // The default of 0 for both cells falls below the minimum of 1, so it is rejected like any
        // other bad value and fails the whole load. The logged row number counts from 0.
        if (job < kFirstJob || stage < kFirstStage) {
            mLogger.error("Invalid pet advance skill data. Row number = %d", row);
            return false;
        }
        std::vector<std::string> pieces;
        Engine::StringUtils::splitString(table.getString(row, SC_Skills, ""), ";", pieces);
        std::vector<Engine::Int32> skills;
        for (const std::string& piece : pieces) {
            if (piece.empty()) continue;
            Engine::Int32 skill = 0;
            std::string error;
            // Stricter than the material lists: one bad piece, as in "12;x;14", fails the load,
            // where parseMaterials would skip the item and go on.
            if (!parsePetNumber(piece, skill, error)) {
                mLogger.error("Invalid pet advance skill data: %s", error.c_str());
                return false;
            }
            skills.push_back(skill);
        }
        // An empty skills cell still stores an empty list, so getAdvanceSkills returns a list
        // without entries for that stage and null only for a stage without a row.
        mPetAdvanceSkills[job][stage] = skills;
    }
    return true;
}
