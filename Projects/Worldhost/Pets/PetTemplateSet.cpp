/*
 * Loads two tab tables into maps that hand out pet templates by id and stage percentages by job
 * and stage. loadTemplates reads the pets first, then the stages, building one object per row and
 * passing it to the public add methods, so the rule for duplicates sits there: a repeated pet id
 * stops the load, a repeated job and stage replaces the earlier entry. The set owns the objects,
 * and the getters lend plain pointers that last until the entry is replaced or cleared.
 */
#include "Projects/Worldhost/Pets/PetTemplateSet.h"

#include <string>
#include <vector>

#include "Engine/FileUtils.h"
#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"

namespace {

const char kPetFile[] = "pet.txt";
const char kStageFile[] = "petQuality.txt";

// Columns of "pet.txt".
enum PetColumn : Engine::Int32 {
    PC_ID = 0,
    PC_Name = 1,
    PC_Job = 2,
    PC_Quality = 3,
    PC_Level = 4,
    PC_FirstAttribute = 5,  // Life .. ShieldCD in the pet attribute order
    PC_SkillID = 16,
    PC_LearnedSkills = 17,
    PC_ListedSkills = 18,
};

// Columns of "petQuality.txt".
enum StageColumn : Engine::Int32 { SC_Job = 0, SC_Stage = 1, SC_FirstPercent = 2 };

// Level values passed to setSkills: skills of PC_SkillID and PC_LearnedSkills are entered at 1,
// those of PC_ListedSkills at 0.
const Engine::Int32 kLearned = 1;
const Engine::Int32 kListed = 0;

// Puts no separator between the parts, so the folder has to end with one: "cfg/" gives
// "cfg/pet.txt", "cfg" gives "cfgpet.txt". A null folder leaves the bare file name.
std::string joinPath(const char* dir, const char* file) {
    return std::string(dir != nullptr ? dir : "") + file;
}

// Enters every non-empty piece of the ";" list at that level.
void addSkillList(PetTemplate& petTemplate, const char* list, Engine::Int32 level) {
    std::vector<std::string> pieces;
    Engine::StringUtils::splitString(list, ";", pieces);
    for (const std::string& piece : pieces) {
        // Skipping empty pieces keeps an empty column or a doubled separator from entering a
        // skill: "12;;7" enters 12 and 7.
        if (piece.empty()) continue;
        petTemplate.setSkills(Engine::StringUtils::toInteger(piece.c_str()), level);
    }
}

}  // namespace

PetTemplateSet* PetTemplateSet::mInstance = nullptr;

PetTemplateSet::PetTemplateSet() : mLogger("PetTemplateSet") { mInstance = this; }

PetTemplateSet::~PetTemplateSet() {
    clearAllTemplates();
    // A set constructed later takes over mInstance; destroying the older one must not unregister
    // it.
    if (mInstance == this) mInstance = nullptr;
}

PetTemplateSet* PetTemplateSet::getInstance() { return mInstance; }

bool PetTemplateSet::loadTemplates(const char* dir) {
    // A repeated id ends the load here, before the stage table is read, and the pets of the
    // earlier rows stay registered. Loading a second time without clearAllTemplates meets the ids
    // of the first load and fails the same way.
    if (!loadPets(dir)) return false;
    loadStages(dir);
    return true;
}

bool PetTemplateSet::isConfigReady(const char* dir) {
    for (const char* file : {kPetFile, kStageFile}) {
        const std::string path = joinPath(dir, file);
        if (!Engine::FileUtils::canAccessPath(path.c_str())) {
            mLogger.error("can not find config %s", path.c_str());
            return false;
        }
    }
    return true;
}

void PetTemplateSet::clearAllTemplates() {
    mPetTemplates.clear();
    mPetStageTemplates.clear();
}

const PetTemplate* PetTemplateSet::getTemplate(Engine::Int32 id) const {
    auto found = mPetTemplates.find(id);
    return found != mPetTemplates.end() ? found->second.get() : nullptr;
}

const PetStageTemplate* PetTemplateSet::getStageTemplate(Engine::Int32 job,
                                                         Engine::Int32 stage) const {
    auto byJob = mPetStageTemplates.find(job);
    if (byJob == mPetStageTemplates.end()) return nullptr;
    auto found = byJob->second.find(stage);
    return found != byJob->second.end() ? found->second.get() : nullptr;
}

bool PetTemplateSet::addTemplate(std::unique_ptr<PetTemplate> petTemplate) {
    // The first template of an id wins; a refused one is destroyed when this method returns, since
    // it was passed by value.
    if (!petTemplate || mPetTemplates.count(petTemplate->getID()) != 0) return false;
    const Engine::Int32 id = petTemplate->getID();
    mPetTemplates[id] = std::move(petTemplate);
    return true;
}

void PetTemplateSet::addStageTemplate(std::unique_ptr<PetStageTemplate> stageTemplate) {
    if (!stageTemplate) return;
    // Both keys are read while the pointer still holds the object that is about to be moved into
    // the map.
    const Engine::Int32 job = stageTemplate->getJob();
    const Engine::Int32 stage = stageTemplate->getStage();
    mPetStageTemplates[job][stage] = std::move(stageTemplate);
}

bool PetTemplateSet::loadPets(const char* dir) {
    Engine::TabFile table;
    const std::string path = joinPath(dir, kPetFile);
    if (!table.load(path.c_str())) {
        // A missing table leaves the registry without pets; the start-up goes on.
        mLogger.error("Load config %s failed.", dir != nullptr ? dir : "");
        return true;
    }
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        auto petTemplate = std::make_unique<PetTemplate>();
        petTemplate->setID(table.getInteger(row, PC_ID, 0));
        petTemplate->setName(table.getString(row, PC_Name, ""));
        petTemplate->setJob(table.getInteger(row, PC_Job, 0));
        petTemplate->setQuality(table.getInteger(row, PC_Quality, 0));
        petTemplate->setLevel(table.getInteger(row, PC_Level, 0));
        // Attribute n comes from column 5 + n. Columns 5 to 15 lie before PC_SkillID, so there is
        // room for 11 attributes; one more would read the skill id as an attribute.
        for (Engine::Int32 attribute = 0; attribute < PetTemplate::kAttributeCount; ++attribute) {
            petTemplate->setAttribute(attribute,
                                      table.getInteger(row, PC_FirstAttribute + attribute, 0));
        }
        petTemplate->setSkills(table.getInteger(row, PC_SkillID, 0), kLearned);
        addSkillList(*petTemplate, table.getString(row, PC_LearnedSkills, ""), kLearned);
        addSkillList(*petTemplate, table.getString(row, PC_ListedSkills, ""), kListed);
        // Kept for the log line: after the move petTemplate is null, whether or not the set
        // accepted it.
        const Engine::Int32 id = petTemplate->getID();
        if (!addTemplate(std::move(petTemplate))) {
            mLogger.error("Pet id %d is already exists!", id);
            return false;
        }
    }
    return true;
}

void PetTemplateSet::loadStages(const char* dir) {
    Engine::TabFile table;
    const std::string path = joinPath(dir, kStageFile);
    if (!table.load(path.c_str())) {
        // Without the table pets have no stage values; the start-up goes on.
        mLogger.error("Load config %s failed.", dir != nullptr ? dir : "");
        return;
    }
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        auto stage = std::make_unique<PetStageTemplate>();
        stage->setJob(table.getInteger(row, SC_Job, 0));
        stage->setStage(table.getInteger(row, SC_Stage, 0));
        for (Engine::Int32 attribute = 0; attribute < PetStageTemplate::kPercentCount;
             ++attribute) {
            stage->setPercent(attribute, table.getInteger(row, SC_FirstPercent + attribute, 0));
        }
        // When two rows share job and stage, the later row is the one that stays.
        addStageTemplate(std::move(stage));
    }
}
