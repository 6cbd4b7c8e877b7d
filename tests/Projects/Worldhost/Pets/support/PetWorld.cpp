/*
 * Turns rows supplied by a test into tab-separated pet tables, writes them to the fixture's folder
 * and has the components' own loaders read them back. The header constants and the row builders
 * meet only in the written file, so both must keep the same column order. Pets come from a pool
 * set up in the constructor and are handed to a player by their index.
 */
#include "support/PetWorld.h"

const char PetWorld::kPetHeader[] =
    "ID\tName\tJob\tQuality\tLevel\tLife\tAttack\tDefence\tCritical\tAntiCritical\tHit\tDodge"
    "\tStrike\tAntiStrike\tShieldRecover\tShieldCD\tSkillID\tSkills\tLockedSkills";
const char PetWorld::kStageHeader[] =
    "Job\tStage\tLife\tAttack\tDefence\tCritical\tAntiCritical\tHit\tDodge";
const char PetWorld::kTalentHeader[] =
    "Job\tTalentID\tName\tDescription\tIcon\tAttrib\tAddition\tAdditionPercent\tSkillID"
    "\tSkillAddition\tPrerequisites\tMaxActivate\tBattlePointAddition\tTalentPointCost"
    "\tMaterialsCost\tMoneyCost";

// EXPECT, because gtest's fatal assertions return from the function and cannot be used in a
// constructor.
PetWorld::PetWorld() { EXPECT_TRUE(mPets.initPets(kPoolSize)); }

bool PetWorld::loadTemplates(const std::vector<std::string>& pets,
                             const std::vector<std::string>& stages) {
    writeTable("pet.txt", kPetHeader, pets);
    writeTable("petQuality.txt", kStageHeader, stages);
    return mPetTemplates.loadTemplates((mDir.path() + "/").c_str());
}

bool PetWorld::loadStrengthen(const std::vector<std::string>& invoke,
                              const std::vector<std::string>& upgrade,
                              const std::vector<std::string>& advance,
                              const std::vector<std::string>& skills) {
    writeTable("petInvoke.txt", "Job\tMaterial", invoke);
    writeTable("petUpgrade.txt", "Level\tMoney\tMaterial", upgrade);
    writeTable("petAdvance.txt", "Job\tStage\tMaterial", advance);
    writeTable("petAdvanceSkills.txt", "Job\tStage\tSkills", skills);
    return mPetStrengthen.loadConfig((mDir.path() + "/").c_str());
}

bool PetWorld::loadTalents(const std::vector<std::string>& rows) {
    writeTable("petTalent.txt", kTalentHeader, rows);
    return mPetTalents.loadConfig((mDir.path() + "/").c_str());
}

std::string PetWorld::petRow(Engine::Int32 id, const std::vector<Engine::Int32>& values,
                             Engine::Int32 skillID, const std::string& learned,
                             const std::string& listed) {
    // The id carries job and level: 3005 gives the name Pet3005, job 3 and level 5, with the
    // quality fixed at 2.
    std::string row = std::to_string(id) + "\tPet" + std::to_string(id) + "\t" +
                      std::to_string(id / 1000) + "\t2\t" + std::to_string(id % 1000);
    // Fills the eleven columns from Life to ShieldCD; missing values become 0 and values past the
    // eleventh are dropped, so the skill columns stay in place.
    for (size_t i = 0; i < 11; ++i) {
        row += "\t" + std::to_string(i < values.size() ? values[i] : 0);
    }
    return row + "\t" + std::to_string(skillID) + "\t" + learned + "\t" + listed;
}

std::string PetWorld::talentRow(const TalentRow& r) {
    // An empty mPrerequisites still leaves its cell between two tabs, so the columns after it do
    // not shift.
    return std::to_string(r.mJob) + "\t" + std::to_string(r.mId) + "\tname\tdesc\t0\t" +
           std::to_string(r.mAttrib) + "\t" + std::to_string(r.mAddition) + "\t" +
           std::to_string(r.mPercent) + "\t" + std::to_string(r.mSkillID) + "\t" +
           std::to_string(r.mSkillAddition) + "\t" + r.mPrerequisites + "\t" +
           std::to_string(r.mMaxActivate) + "\t" + std::to_string(r.mBattlePoint) + "\t" +
           std::to_string(r.mPointCost) + "\t" + r.mMaterials + "\t" + std::to_string(r.mMoney);
}

Pet* PetWorld::givePet(Player* player, Engine::Int32 templateID) {
    Pet* pet = mPets.getPet(mPets.addPet(templateID, nullptr));
    if (pet == nullptr) return nullptr;
    // A refused pet only fails the test here; the caller still gets the pet.
    EXPECT_TRUE(player->addPet(pet->getIndex()));
    return pet;
}
