/*
 * Computes a pet's attributes and battle point from separately stored layers. A template fills the
 * base layer, a stage template derives the stage layer from it, and talents add flat and percent
 * bonuses on top. getFinal combines the layers through a cache of base plus stage, and
 * getBattlePoint builds on getFinal, the skills and the talent tree. Template data must be in
 * place before the stage is applied, since the stage layer is computed from the base values of
 * that moment.
 */
#include "Projects/Worldhost/Pets/Pet.h"

#include <cstring>

#include "Projects/Worldhost/Character/CharacterMath.h"
#include "Projects/Worldhost/Character/Power.h"
#include "Projects/Worldhost/Character/Skill.h"
#include "Projects/Worldhost/Character/SkillSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Pets/PetStrengthen.h"
#include "Projects/Worldhost/Pets/PetTemplate.h"
#include "Projects/Worldhost/Pets/PetTemplateSet.h"

namespace {

// Every pet's battle point uses the weights of this job.
constexpr Engine::Int32 kWeightJob = 1;
// Weight indexes of Life, Attack and Defence in the weight table.
constexpr Engine::Int32 kWeightLife = 1;
constexpr Engine::Int32 kWeightAttack = 2;
constexpr Engine::Int32 kWeightDefence = 3;
constexpr Engine::Int64 kPercent = 100;
// A skill level that does not count.
constexpr Engine::Int32 kNoLevel = -1;
constexpr Engine::Int32 kStageSkillLevel = 1;

bool isAttribute(Engine::Int32 attribute) { return attribute >= 0 && attribute < Pet::PA_Count; }

}  // namespace

Pet::Pet() { setID(-1); }

void Pet::clear() {
    PoolObject::clear();
    setID(-1);
    mLoading = false;
    mHash = 0;
    mName[0] = '\0';
    mJob = -1;
    mQuality = 0;
    mLevel = 0;
    mOrder = -1;
    std::memset(mCalculated, 0, sizeof(mCalculated));
    std::memset(mAttributes, 0, sizeof(mAttributes));
    mBattlePoint = 0;
    mSkill.clear();
    mSkillTalentAddition.clear();
    mTalentTree.clear();
}

void Pet::setName(const char* name) {
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand.
    std::strncpy(mName, name != nullptr ? name : "", sizeof(mName) - 1);
    mName[sizeof(mName) - 1] = '\0';
}

void Pet::setLevel(Engine::Int32 level) {
    mLevel = level;
    applyStage();
}

void Pet::setStage(Engine::Int32 stage) {
    mStage = stage;
    applyStage();
}

// The lookup uses the current job, so the job must be set first. Without a template set or a
// matching stage, the old stage values stay.
void Pet::applyStage() {
    if (PetTemplateSet* templates = PetTemplateSet::getInstance()) {
        updateStageTemplate(templates->getStageTemplate(mJob, mStage));
    }
}

Engine::Int32 Pet::getAttribute(AttributeLayer layer, Engine::Int32 attribute) const {
    if (layer < 0 || layer >= AL_Count || !isAttribute(attribute)) return 0;
    return mAttributes[layer][attribute];
}

void Pet::setAttribute(AttributeLayer layer, Engine::Int32 attribute, Engine::Int32 value) {
    if (layer < 0 || layer >= AL_Count || !isAttribute(attribute)) return;
    mAttributes[layer][attribute] = clampBounded(value);
}

void Pet::addAttribute(AttributeLayer layer, Engine::Int32 attribute, Engine::Int32 delta) {
    if (layer < 0 || layer >= AL_Count || !isAttribute(attribute)) return;
    // The sum is taken in 64 bits, so two values near 2,000,000,000 reach the clamp without
    // overflowing.
    mAttributes[layer][attribute] =
        clampBounded(static_cast<Engine::Int64>(mAttributes[layer][attribute]) + delta);
}

Engine::Int32 Pet::getCalculated(Engine::Int32 attribute) const {
    if (!isAttribute(attribute)) return 0;
    return clampBounded(static_cast<Engine::Int64>(mAttributes[AL_Base][attribute]) +
                        mAttributes[AL_Train][attribute]);
}

Engine::Int32 Pet::getFinal(Engine::Int32 attribute) {
    if (!isAttribute(attribute)) return 0;
    // Setters do not reset this cache, so a nonzero entry stays in use until getBattlePoint
    // recomputes or clear() wipes it.
    if (mCalculated[attribute] == 0) mCalculated[attribute] = getCalculated(attribute);
    const Engine::Int64 cached = mCalculated[attribute];
    const Engine::Int64 percent = mAttributes[AL_TalentPercent][attribute];
    // With a cached value of 1000, 15 percent and a flat bonus of 50, this gives 1000 * 115 / 100
    // + 50 = 1200. The percentage does not apply to the flat bonus.
    return clampBounded(cached * (kPercent + percent) / kPercent +
                        mAttributes[AL_Talent][attribute]);
}

void Pet::refreshCalculated() {
    for (Engine::Int32 attribute = 0; attribute < PA_Count; ++attribute) {
        mCalculated[attribute] = getCalculated(attribute);
    }
}

Engine::Int32 Pet::getBattlePoint(bool force) {
    if (!force && mBattlePoint != 0) return mBattlePoint;
    // Must come before the getFinal calls, which would otherwise reuse nonzero entries from before
    // a base or stage change.
    refreshCalculated();
    Engine::Int64 sum = 0;
    if (Power* power = Power::getInstance()) {
        // Dividing each term on its own drops its fraction: a final Life of 1050 at weight 33 adds
        // 346, not 346.5.
        sum += static_cast<Engine::Int64>(getFinal(PA_Life)) *
               power->getPowerCos(kWeightJob, kWeightLife) / kPercent;
        sum += static_cast<Engine::Int64>(getFinal(PA_Attack)) *
               power->getPowerCos(kWeightJob, kWeightAttack) / kPercent;
        sum += static_cast<Engine::Int64>(getFinal(PA_Defence)) *
               power->getPowerCos(kWeightJob, kWeightDefence) / kPercent;
    }
    if (SkillSet* skills = SkillSet::getInstance()) {
        for (const auto& entry : mSkill) {
            if (entry.second == kNoLevel) continue;
            if (const Skill* skill = skills->getSkill(entry.first)) {
                // Skill weights are not percentages, so this term is not divided by 100.
                sum += static_cast<Engine::Int64>(entry.second) * skill->getPowerCos();
            }
        }
    }
    const Engine::Int32 talents = mTalentTree.getBattlePointAddition();
    if (talents > 0) sum += talents;
    // A result of 0 looks the same as an empty cache, so such a pet is computed again on the next
    // call.
    mBattlePoint = clampBounded(sum);
    return mBattlePoint;
}

void Pet::getAllSkill(SkillMap& out) const {
    out = mSkill;
    PetStrengthen* tables = PetStrengthen::getInstance();
    const std::vector<Engine::Int32>* stageSkills =
        tables != nullptr ? tables->getAdvanceSkills(mJob, mStage) : nullptr;
    if (stageSkills == nullptr) return;
    // Assignment replaces the level of a skill the template also grants: one at level 3 is
    // reported at level 1.
    for (Engine::Int32 skill : *stageSkills) out[skill] = kStageSkillLevel;
}

void Pet::AddTalentSkillLevel(Engine::Int32 skillID, Engine::Int32 levels) {
    if (skillID <= 0 || mSkill.count(skillID) == 0) return;
    Engine::Int32& addition = mSkillTalentAddition[skillID];
    // The bonus is kept apart from the template level in mSkill. A bonus of 2 changed by -5 ends
    // at 0, not -3.
    addition = saturateInt32(static_cast<Engine::Int64>(addition) + levels);
    if (addition < 0) addition = 0;
}

// The cached base plus stage values stay valid here, because they contain no talent part.
void Pet::clearTalentAddition() {
    mSkillTalentAddition.clear();
    std::memset(mAttributes[AL_Talent], 0, sizeof(mAttributes[AL_Talent]));
    std::memset(mAttributes[AL_TalentPercent], 0, sizeof(mAttributes[AL_TalentPercent]));
}

void Pet::updateTemplate(const PetTemplate* petTemplate) {
    if (petTemplate == nullptr) return;
    setID(petTemplate->getID());
    setName(petTemplate->getName());
    mJob = petTemplate->getJob();
    mQuality = petTemplate->getQuality();
    // This applies the stage while the previous base values still stand, so the stage layer fits
    // the new template only once the stage is applied again after this method.
    setLevel(petTemplate->getLevel());
    for (Engine::Int32 attribute = 0; attribute < PA_Count; ++attribute) {
        setAttribute(AL_Base, attribute, petTemplate->getAttribute(attribute));
    }
    mSkill = petTemplate->skills();
}

void Pet::updateStageTemplate(const PetStageTemplate* stageTemplate) {
    if (stageTemplate == nullptr) return;
    for (Engine::Int32 attribute = 0; attribute < kBasicAttributes; ++attribute) {
        const Engine::Int64 base = mAttributes[AL_Base][attribute];
        // A base of 250 at 30 percent gives 75. The result replaces the old stage value and is
        // derived from the base alone, so applying a stage repeatedly does not compound.
        // Attributes past the basic ones keep their stage values.
        setAttribute(AL_Train, attribute,
                     clampBounded(base * stageTemplate->getPercent(attribute) / kPercent));
    }
}

void Pet::saveToDB() {
    // Setters called during a rebuild from the database must not queue the half-filled pet for
    // saving.
    if (mLoading) return;
    if (GameDB* db = GameDB::getInstance()) (void)db->savePetOnly(-1, this);
}
