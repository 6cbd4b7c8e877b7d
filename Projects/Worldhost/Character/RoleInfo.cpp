/*
 * Packs one pet into the byte block that messages carry. The pet's values go into a zeroed
 * PetInfo, its skills are gathered and the sign is computed from the filled record; only then is
 * the block's full size known and compared with the buffer. Record, skills and sign are copied in
 * that order, each moving offset forward. Nothing is kept between calls, and a refused call leaves
 * buffer and offset as they were.
 */
#include "Projects/Worldhost/Character/RoleInfo.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/CharacterRecords.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Pets/Pet.h"
#include "Projects/Worldhost/Pets/PetRecords.h"

namespace {

// The most skill records a block can count (its count field is 8 bits, signed).
const size_t kMaxPetSkills = std::numeric_limits<Engine::Int8>::max();

// The pet's skills as the block lists them: every skill it has now, a learned one raised by
// its talent levels.
std::vector<SkillInfo> petSkills(const Pet* pet) {
    Pet::SkillMap all;
    pet->getAllSkill(all);
    const Pet::SkillMap& additions = pet->getSkillTalentAddition();
    std::vector<SkillInfo> skills;
    for (const auto& entry : all) {
        // Cuts the list itself, not just the count, so that mSkillNum fits its field and a reader
        // going by it finds the sign right after the last counted skill.
        if (skills.size() == kMaxPetSkills) break;
        SkillInfo skill{entry.first, entry.second};
        auto extra = additions.find(entry.first);
        // Only a skill with a level is raised: level 3 with an addition of 2 is listed as 5, while
        // level 0 stays 0 even when the talents have an entry for it.
        if (skill.mLevel > 0 && extra != additions.end()) skill.mLevel += extra->second;
        skills.push_back(skill);
    }
    return skills;
}

// Takes the values from the record rather than from the pet, so the sign agrees with the numbers
// that are sent. Their order is part of the sign, because they are joined into one text before
// hashing.
std::string petSign(const PetInfo& info) {
    return signOfValues({info.mFinalLife, info.mFinalAttack, info.mFinalDefence,
                         info.mFinalCritical, info.mFinalAntiCritical, info.mFinalHit,
                         info.mFinalDodge, info.mBattlePoint});
}

}  // namespace

// With the largest Int32 as capacity, having room is left to the caller. The result is dropped, so
// a null pet or buffer simply adds nothing.
void buildPetInfo(Player* player, Pet* pet, char* buffer, Engine::Int32& offset) {
    (void)buildPetInfo(player, pet, buffer, offset, std::numeric_limits<Engine::Int32>::max());
}

bool buildPetInfo(Player*, Pet* pet, char* buffer, Engine::Int32& offset, Engine::Int32 capacity) {
    if (pet == nullptr || buffer == nullptr) return false;
    PetInfo info;
    // The zeroing also ends the name: at most sizeof(mName) - 1 characters are copied below, so a
    // terminator remains however long the pet's name is.
    std::memset(&info, 0, sizeof(info));
    info.mIndex = pet->getIndex();
    info.mID = pet->getID();
    std::memcpy(info.mName, pet->getName(), strnlen(pet->getName(), sizeof(info.mName) - 1));
    info.mJob = static_cast<Engine::Int8>(pet->getJob());
    info.mLevel = pet->getLevel();
    info.mStage = pet->getStage();
    info.mOrder = pet->getOrder();
    info.mFinalLife = pet->getFinalLife();
    info.mFinalAttack = pet->getFinalAttack();
    info.mFinalDefence = pet->getFinalDefence();
    info.mFinalCritical = pet->getFinalCritical();
    info.mFinalAntiCritical = pet->getFinalAntiCritical();
    info.mFinalHit = pet->getFinalHit();
    info.mFinalDodge = pet->getFinalDodge();
    info.mFinalStrike = pet->getFinalStrike();
    info.mFinalAntiStrike = pet->getFinalAntiStrike();
    info.mFinalShieldRecover = pet->getFinalShieldRecover();
    info.mFinalShieldCD = pet->getFinalShieldCD();
    info.mLife = pet->getLife();
    info.mAttack = pet->getAttack();
    info.mDefence = pet->getDefence();
    info.mCritical = pet->getCritical();
    info.mAntiCritical = pet->getAntiCritical();
    info.mHit = pet->getHit();
    info.mDodge = pet->getDodge();
    info.mTrainLife = pet->getTrainLife();
    info.mTrainAttack = pet->getTrainAttack();
    info.mTrainDefence = pet->getTrainDefence();
    info.mTrainCritical = pet->getTrainCritical();
    info.mTrainAntiCritical = pet->getTrainAntiCritical();
    info.mTrainHit = pet->getTrainHit();
    info.mTrainDodge = pet->getTrainDodge();
    info.mTalentLifePercent = pet->getTalentLifePercent();
    info.mTalentAttackPercent = pet->getTalentAttackPercent();
    info.mTalentDefencePercent = pet->getTalentDefencePercent();
    info.mTalentCriticalPercent = pet->getTalentCriticalPercent();
    info.mTalentAntiCriticalPercent = pet->getTalentAntiCriticalPercent();
    info.mTalentHitPercent = pet->getTalentHitPercent();
    info.mTalentDodgePercent = pet->getTalentDodgePercent();
    info.mTalentLife = pet->getTalentLife();
    info.mTalentAttack = pet->getTalentAttack();
    info.mTalentDefence = pet->getTalentDefence();
    info.mTalentCritical = pet->getTalentCritical();
    info.mTalentAntiCritical = pet->getTalentAntiCritical();
    info.mTalentHit = pet->getTalentHit();
    info.mTalentDodge = pet->getTalentDodge();
    info.mBattlePoint = pet->getBattlePoint(false);
    const std::vector<SkillInfo> skills = petSkills(pet);
    // Needs the final attributes and the battle point stored above; computed any earlier, it would
    // hash zeros.
    const std::string sign = petSign(info);
    info.mSkillNum = static_cast<Engine::Int8>(skills.size());
    info.mSignLength = static_cast<Engine::Int32>(sign.size());

    // Summed in 64 bits so that a large offset cannot wrap round the check. Without skills the
    // block takes 250 + 32 = 282 bytes, so an offset of 100 needs a capacity of at least 382.
    const Engine::Int64 size = static_cast<Engine::Int64>(sizeof(info)) +
                               static_cast<Engine::Int64>(skills.size() * sizeof(SkillInfo)) +
                               static_cast<Engine::Int64>(sign.size());
    if (offset < 0 || static_cast<Engine::Int64>(offset) + size > capacity) return false;
    std::memcpy(buffer + offset, &info, sizeof(info));
    offset += static_cast<Engine::Int32>(sizeof(info));
    for (const SkillInfo& skill : skills) {
        std::memcpy(buffer + offset, &skill, sizeof(skill));
        offset += static_cast<Engine::Int32>(sizeof(skill));
    }
    std::memcpy(buffer + offset, sign.data(), sign.size());
    offset += static_cast<Engine::Int32>(sign.size());
    return true;
}
