/*
 * Keeps a count of activations per talent and derives the rest from it: points spent, battle point
 * and refund are recomputed from the counts and the job's talent table on each call.
 * activateTalent() checks the limits, charges through consume(), raises the count, and then puts
 * the bonus on the pet through activate(). resetTalents() works out the refund from the counts
 * before it clears them. Bonuses live on the pet and are not part of the stored text, so
 * deserialize() reads the counts, trims them against the table and applies each activation again.
 * The pet index must be set before any of this works.
 */
#include "Projects/Worldhost/Pets/PetTalentTree.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/CharacterMath.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Pets/Pet.h"
#include "Projects/Worldhost/Pets/PetCosts.h"
#include "Projects/Worldhost/Pets/PetNumberText.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Pets/PetTalentTemplate.h"

namespace {

const size_t kFieldsPerTalent = 2;
// Share of what the talents cost that a reset gives back.
const float kResetReturnRate = 0.8f;
// The least a reset refunds: of money, and of each item paid.
const Engine::Int32 kLeastReturn = 1;

Engine::ConsoleLogger& logger() {
    static Engine::ConsoleLogger sLogger("PetTalentTree");
    return sLogger;
}

// count * rate in single precision, truncated toward zero, kept within the bounded range.
Engine::Int32 share(Engine::Int64 count, float rate) {
    const float value = static_cast<float>(count) * rate;
    // Compared as a float first, because converting a float too large for the integer type is
    // undefined. Below the limit the fraction is dropped: a count of 3 at 0.8 gives 2.4, so 2.
    if (value >= static_cast<float>(kMaxBoundedValue)) return kMaxBoundedValue;
    return clampBounded(static_cast<Engine::Int64>(value));
}

}  // namespace

// Sets both outputs and returns true, or logs the first thing that is missing. On false the
// outputs are not to be used: pet may already be set while talents is null. The pet is looked up
// by index each time, so no pointer is kept between calls.
bool PetTalentTree::resolve(Pet*& pet, const PetTalentTemplate::PetTalents*& talents) const {
    PetSet* pets = PetSet::getInstance();
    if (pets == nullptr) {
        logger().error("Invalid Pet Set");
        return false;
    }
    PetTalentTemplate* registry = PetTalentTemplate::getInstance();
    if (registry == nullptr) {
        logger().error("Get pet talent template failed.");
        return false;
    }
    pet = pets->getPet(mPetIndex);
    if (pet == nullptr) {
        logger().error("Get pet failed.");
        return false;
    }
    talents = registry->getTalents(pet->getJob());
    if (talents == nullptr) {
        logger().error("Get pet talents by job failed.");
        return false;
    }
    return true;
}

// Adds up one numeric field of PetTalent, chosen by member pointer, times the activations. Three
// activations at 2 and one at 5 give 3 * 2 + 5 = 11. The sum is 64-bit and is bounded only at the
// end.
Engine::Int32 PetTalentTree::sumOverTalents(Engine::Int32 PetTalent::*field) const {
    Pet* pet = nullptr;
    const PetTalentTemplate::PetTalents* talents = nullptr;
    // Testing the index first lets an unbound tree answer -1 without logging an error.
    if (mPetIndex < 0 || !resolve(pet, talents)) return -1;
    Engine::Int64 sum = 0;
    for (const auto& entry : mTalents) {
        if (entry.first < 0 || entry.second < 0) continue;
        auto found = talents->find(entry.first);
        if (found == talents->end()) continue;
        const PetTalent& talent = found->second;
        // setActivations() stores counts unchecked, so the maximum is applied here too.
        sum += static_cast<Engine::Int64>(std::min(entry.second, talent.mMaxActivate)) *
               (talent.*field);
    }
    return clampBounded(sum);
}

Engine::Int32 PetTalentTree::getTalentPointLeft() const {
    Pet* pet = nullptr;
    const PetTalentTemplate::PetTalents* talents = nullptr;
    // Resolved here although sumOverTalents() does it again: otherwise its -1 would be subtracted
    // as if it were a sum, and a level 30 pet would seem to have 31 points.
    if (mPetIndex < 0 || !resolve(pet, talents)) return -1;
    return saturateInt32(static_cast<Engine::Int64>(pet->getLevel()) -
                         sumOverTalents(&PetTalent::mTalentPointCost));
}

Engine::Int32 PetTalentTree::getBattlePointAddition() const {
    return sumOverTalents(&PetTalent::mBattlePointAddition);
}

// Each prerequisite must be at its own maximum, not merely started: with a maximum of 3, two
// activations are not enough. An empty list passes.
bool PetTalentTree::checkPrerequisites(const PetTalent& talent,
                                       const PetTalentTemplate::PetTalents& talents) const {
    for (Engine::Int32 prerequisite : talent.mPrerequisites) {
        auto defined = talents.find(prerequisite);
        if (defined == talents.end()) {
            logger().error("Invalid pet talent prerequisite %d", prerequisite);
            return false;
        }
        auto activated = mTalents.find(prerequisite);
        if (activated == mTalents.end()) return false;
        if (activated->second < defined->second.mMaxActivate) return false;
    }
    return true;
}

// Charges money and items for one activation. Talent points are only checked: they are spent when
// activateTalent() raises the count, since the points left are computed from the counts.
bool PetTalentTree::consume(Player* player, const PetTalent& talent) {
    if (talent.mTalentPointCost > getTalentPointLeft()) return false;
    if (player->getMoney() < talent.mMoneyCost) return false;
    for (const Item::ItemBase& material : talent.mMaterialsCost) {
        if (!PetCosts::hasMaterial(player, material.mType, material.mID, material.mNum)) {
            return false;
        }
    }
    // Everything is checked before the first charge.
    if (ItemSet::getInstance() == nullptr) return false;
    player->addMoney(-talent.mMoneyCost);
    PetCosts::logMoneySpent(player, PetCosts::kReasonTalentActivate, talent.mMoneyCost);
    for (const Item::ItemBase& material : talent.mMaterialsCost) {
        (void)PetCosts::takeMaterial(player, material.mType, material.mID, material.mNum);
    }
    return true;
}

// Applies the bonuses of exactly one activation, so a talent activated three times needs three
// calls. It does not touch the counts or the stored data.
void PetTalentTree::activate(Pet* pet, const PetTalent& talent) {
    for (const PetTalent::AttribAddition& addition : talent.mAttribAdditions) {
        if (addition.mAddition < 1 && addition.mAdditionPercent < 1) continue;
        if (addition.mAttribute < Pet::MA_Life || addition.mAttribute > Pet::MA_Dodge) continue;
        if (addition.mAddition > 0) {
            pet->addAttribute(Pet::AL_Talent, addition.mAttribute, addition.mAddition);
        } else {
            pet->addAttribute(Pet::AL_TalentPercent, addition.mAttribute,
                              addition.mAdditionPercent);
        }
    }
    for (const PetTalent::SkillAddition& addition : talent.mSkillAdditions) {
        pet->AddTalentSkillLevel(addition.mSkillId, addition.mAddition);
    }
}

Error PetTalentTree::activateTalent(Player* player, Engine::Int32 talentId) {
    Pet* pet = nullptr;
    const PetTalentTemplate::PetTalents* talents = nullptr;
    if (player == nullptr || !resolve(pet, talents)) return Err_Unknown;
    auto found = talents->find(talentId);
    if (found == talents->end()) return Err_NotExist;
    const PetTalent& talent = found->second;
    auto activated = mTalents.find(talentId);
    // Looked up with find() because operator[] would leave a zero entry after a refused attempt,
    // and the reset methods take a non-empty map to mean there is something to reset.
    const Engine::Int32 count = activated != mTalents.end() ? activated->second : 0;
    if (count >= talent.mMaxActivate || !checkPrerequisites(talent, *talents)) return Err_Invalid;
    if (!consume(player, talent)) return Err_Failed;
    // Raised only after the payment succeeded, and before the save. The bonus may follow the save,
    // because serialize() writes counts alone and deserialize() rebuilds bonuses from them.
    mTalents[talentId] = count + 1;
    pet->saveToDB();
    activate(pet, talent);
    PetCosts::logTalentActivated(player, pet, talentId);
    return Err_Ok;
}

Error PetTalentTree::getResetTalentsCostReturn(Engine::Int32& money, MaterialMap& materials) const {
    // Cleared before any exit, so a caller sees no money and no items when an error is returned.
    money = 0;
    materials.clear();
    if (mTalents.empty()) return Err_Cannot;
    Pet* pet = nullptr;
    const PetTalentTemplate::PetTalents* talents = nullptr;
    if (!resolve(pet, talents)) return Err_Unknown;
    Engine::Int64 paid = 0;
    std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int64>> units;
    for (const auto& entry : mTalents) {
        auto found = talents->find(entry.first);
        if (found == talents->end()) continue;
        const PetTalent& talent = found->second;
        const Engine::Int32 times = std::min(entry.second, talent.mMaxActivate);
        for (Engine::Int32 i = 0; i < times; ++i) {
            paid += talent.mMoneyCost;
            for (const Item::ItemBase& material : talent.mMaterialsCost) {
                // Nothing was taken for a count of 0, so nothing comes back.
                if (material.mNum <= 0) continue;
                // Items are rounded per activation, money once on the total. Three activations at
                // 3 units and 100 money each give back 2 + 2 + 2 = 6 units, not 7, and 240 money.
                // A single unit would truncate to 0 and is lifted to 1.
                units[material.mType][material.mID] +=
                    std::max(share(material.mNum, kResetReturnRate), kLeastReturn);
            }
        }
    }
    for (const auto& byType : units) {
        for (const auto& byID : byType.second) {
            materials[byType.first][byID.first] = clampBounded(byID.second);
        }
    }
    money = share(paid, kResetReturnRate);
    if (money <= 0) money = kLeastReturn;
    return Err_Ok;
}

Error PetTalentTree::resetTalents(Player* player) {
    if (mTalents.empty()) return Err_Cannot;
    Pet* pet = nullptr;
    const PetTalentTemplate::PetTalents* talents = nullptr;
    if (player == nullptr || !resolve(pet, talents)) return Err_Unknown;
    Engine::Int32 money = 0;
    MaterialMap materials;
    // Must run before mTalents is cleared, as the refund is computed from it.
    const Error result = getResetTalentsCostReturn(money, materials);
    if (result != Err_Ok) return result;
    // The last check that can refuse, placed before the first change, so a full bag leaves talents
    // and bonuses as they were.
    if (!player->canAddToBag(materials)) return Err_NotEnouthSpace;
    // Bonuses and counts go together and are saved before the refund is handed out.
    pet->clearTalentAddition();
    mTalents.clear();
    pet->saveToDB();
    if (money > 0) {
        player->addMoney(money);
        PetCosts::logMoneyGained(player, PetCosts::kReasonTalentReset, money);
    }
    for (const auto& byType : materials) {
        for (const auto& byID : byType.second) {
            Item::ItemBase item;
            item.mType = static_cast<Item::ItemType>(byType.first);
            item.mID = byID.first;
            item.mNum = byID.second;
            PetCosts::returnItem(player, item, PetCosts::kReasonTalentReset, logger());
        }
    }
    return Err_Ok;
}

std::string PetTalentTree::serialize() const {
    std::string out;
    // Large enough for the longest entry: two 11-character numbers, a comma, a semicolon and the
    // terminator take 25 bytes.
    char entry[32];
    for (const auto& talent : mTalents) {
        // Talent 3 activated twice and talent 10 once are written as "3,2;10,1;".
        std::snprintf(entry, sizeof(entry), "%d,%d;", talent.first, talent.second);
        out += entry;
    }
    return out;
}

bool PetTalentTree::deserialize(const std::string& text) {
    mTalents.clear();
    std::vector<std::string> entries;
    Engine::StringUtils::splitString(text, ";", entries);
    for (const std::string& entry : entries) {
        // The text from serialize() ends with a semicolon, so splitting can yield an empty last
        // piece.
        if (entry.empty()) continue;
        std::vector<std::string> fields;
        Engine::StringUtils::splitString(entry, ",", fields);
        if (fields.size() != kFieldsPerTalent) {
            logger().error("Invalid pet talent data.");
            return false;
        }
        Engine::Int32 talentID = 0;
        Engine::Int32 count = 0;
        std::string error;
        if (!parsePetNumber(fields[0], talentID, error) ||
            !parsePetNumber(fields[1], count, error)) {
            logger().error("Invalid pet talent data: %s", error.c_str());
            return false;
        }
        if (mTalents.count(talentID) != 0) {
            logger().error("Invalid pet talent data: duplicated talentId.");
            return false;
        }
        mTalents[talentID] = count;
    }
    // Filtering must come first, because the next call applies a bonus once per stored activation
    // and relies on the counts being within their maximum. If the pet cannot be resolved, both
    // calls leave things as they are and the result is still true.
    filterTalents();
    activateAllByDeserialize();
    return true;
}

void PetTalentTree::filterTalents() {
    if (mTalents.empty()) return;
    Pet* pet = nullptr;
    const PetTalentTemplate::PetTalents* talents = nullptr;
    if (!resolve(pet, talents)) return;
    for (auto entry = mTalents.begin(); entry != mTalents.end();) {
        auto found = talents->find(entry->first);
        if (entry->first < 0 || entry->second < 0 || found == talents->end()) {
            // erase() returns the next entry; advancing the erased iterator instead would be
            // undefined.
            entry = mTalents.erase(entry);
            continue;
        }
        // A stored count of 7 becomes 5 when the table now allows 5.
        entry->second = std::min(entry->second, found->second.mMaxActivate);
        ++entry;
    }
}

// Puts the bonuses on the pet without clearing earlier ones, so it expects a pet that does not
// carry them yet.
void PetTalentTree::activateAllByDeserialize() {
    if (mTalents.empty()) return;
    Pet* pet = nullptr;
    const PetTalentTemplate::PetTalents* talents = nullptr;
    if (mPetIndex < 0 || !resolve(pet, talents)) return;
    for (const auto& entry : mTalents) {
        auto found = talents->find(entry.first);
        if (found == talents->end()) continue;
        for (Engine::Int32 i = 0; i < entry.second; ++i) activate(pet, found->second);
    }
}
