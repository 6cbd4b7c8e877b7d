// The growth operations of a pet: invoke, upgrade, advance and smelting.

#include "Projects/Worldhost/Pets/PetStrengthen.h"

#include <algorithm>

#include "Projects/Worldhost/Character/CharacterMath.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Pets/Pet.h"
#include "Projects/Worldhost/Pets/PetCosts.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Pets/PetTemplateSet.h"
#include "Projects/Worldhost/PyMessages.h"

namespace {

const Engine::Int32 kFirstLevel = 1;
// Shares of the level-up costs that smelting gives back.
const float kSmeltMoneyRate = 0.5f;
const float kSmeltMaterialRate = 0.8f;
// The least a smelt gives back of each item paid.
const Engine::Int32 kLeastReturn = 1;

// value * rate in single precision, truncated toward zero, kept within the bounded range.
Engine::Int32 share(Engine::Int64 value, float rate) {
    // Works on the whole sum, for example 101 * 0.5 = 50.5 gives 50. The bound is tested while the
    // value is still a float, so a large product is capped before it becomes an integer.
    const float product = static_cast<float>(value) * rate;
    if (product >= static_cast<float>(kMaxBoundedValue)) return kMaxBoundedValue;
    return clampBounded(static_cast<Engine::Int64>(product));
}

Engine::Int32 firstLevelID(Engine::Int32 templateID) {
    // The integer division drops the level part of the id: with a job factor of 1000, 3042 becomes
    // 3, then 3000, then 3001.
    return templateID / Pet::kJobFactor * Pet::kJobFactor + kFirstLevel;
}

}  // namespace

Error PetStrengthen::invoke(Player* player, Engine::Int32 job, Engine::Int32& petIndex) {
    const Material* cost = getInvokeCost(job);
    // A null cost means the invoke table has no usable row for this job, so it cannot be summoned.
    if (player == nullptr || cost == nullptr) return Err_Unknown;
    if (!PetCosts::hasMaterial(player, cost->mType, cost->mID, cost->mNum)) {
        return Err_NotEnoughMaterial;
    }
    PetSet* pets = PetSet::getInstance();
    PetTemplateSet* templates = PetTemplateSet::getInstance();
    // The pet must be creatable before the material is taken.
    if (ItemSet::getInstance() == nullptr || pets == nullptr || templates == nullptr ||
        templates->getTemplate(job * Pet::kJobFactor + kFirstLevel) == nullptr ||
        !pets->hasFreeSlot()) {
        return Err_Unknown;
    }
    if (!PetCosts::takeMaterial(player, cost->mType, cost->mID, cost->mNum)) {
        return Err_NotEnoughMaterial;
    }
    const Engine::Int32 index = pets->addPet(job * Pet::kJobFactor + kFirstLevel, nullptr);
    Pet* pet = pets->getPet(index);
    if (pet == nullptr) return Err_Unknown;
    // A pet the player does not accept is removed from the pool again, so that no pet without an
    // owner keeps a slot.
    if (!player->addPet(index)) {
        pets->removePet(index);
        return Err_Unknown;
    }
    // Saved only once the player holds the pet; petIndex is written on this successful path alone.
    pet->saveToDB();
    petIndex = index;
    PetCosts::raisePetEvent(MSG_PLAYER_PET_INVOKE, player, pet);
    return Err_Ok;
}

Error PetStrengthen::upgrade(Player* player, Pet* pet) {
    if (player == nullptr || pet == nullptr) return Err_Unknown;
    const Engine::Int32 level = pet->getLevel();
    const PetUpgrade* cost = getUpgradeCost(level);
    // A level's row is the cost of leaving it, so the top level is the last one that has a row.
    // With rows 1 to 60, a pet at 59 can still rise to 60, while at 60 the lookup of 61 finds
    // nothing and the answer is Err_Max.
    if (cost == nullptr || getUpgradeCost(level + 1) == nullptr) return Err_Max;
    // A pet may reach the player's level but not pass it: at player level 10, a pet at 9 can rise
    // and a pet at 10 is refused.
    if (level >= player->getLevel()) return Err_LevelLimitation;
    if (cost->mMoney > 0 && cost->mMoney > player->getMoney()) return Err_NotEnoughMoney;
    const Material& material = cost->mMaterial;
    // Type 0 is the default left by a table row without a valid material, and means that only
    // money is charged.
    const bool hasMaterialCost = material.mType != 0;
    if (hasMaterialCost &&
        !PetCosts::hasMaterial(player, material.mType, material.mID, material.mNum)) {
        return Err_NotEnoughMaterial;
    }
    PetTemplateSet* templates = PetTemplateSet::getInstance();
    if (templates == nullptr) return Err_Unknown;
    // Consecutive levels have consecutive template ids, so 3042 is followed by 3043. It is looked
    // up before anything is charged, because a missing template must refuse the upgrade at no
    // cost.
    const PetTemplate* next = templates->getTemplate(pet->getID() + 1);
    if (next == nullptr) return Err_Max;
    if (cost->mMoney > 0) {
        // Deducted before logging, since the log entry records the balance that is left.
        player->addMoney(-cost->mMoney);
        PetCosts::logMoneySpent(player, PetCosts::kReasonPetUpgrade, cost->mMoney);
    }
    if (hasMaterialCost) {
        (void)PetCosts::takeMaterial(player, material.mType, material.mID, material.mNum);
    }
    pet->updateTemplate(next);
    pet->updateStageTemplate(templates->getStageTemplate(pet->getJob(), pet->getStage()));
    // The bag is saved as it changes: the level must be saved with it.
    player->saveToDB();
    pet->saveToDB();
    PetCosts::raisePetEvent(MSG_PLAYER_PET_UPGRADE, player, pet);
    return Err_Ok;
}

Error PetStrengthen::advance(Player* player, Pet* pet) {
    if (player == nullptr || pet == nullptr) return Err_Unknown;
    const Engine::Int32 job = pet->getJob();
    const Engine::Int32 stage = pet->getStage();
    // Separates a job missing from the table, which is an error, from a known job at its last
    // stage, which the next check reports as Err_Max.
    if (mPetAdvance.find(job) == mPetAdvance.end()) return Err_Unknown;
    // Stage rows work like level rows: with rows 1 to 5, a pet at stage 4 pays row 4 to reach 5,
    // and a pet at stage 5 is refused.
    if (getAdvanceCost(job, stage + 1) == nullptr) return Err_Max;
    const Material* cost = getAdvanceCost(job, stage);
    if (cost == nullptr) return Err_Unknown;
    // A row loaded without a valid material has a count of 0, which passes here and takes nothing
    // below.
    if (!PetCosts::hasMaterial(player, cost->mType, cost->mID, cost->mNum)) {
        return Err_NotEnoughMaterial;
    }
    PetTemplateSet* templates = PetTemplateSet::getInstance();
    if (templates == nullptr) return Err_Unknown;
    // The next stage needs its template as well as its cost row; this is the last refusal before
    // the material is taken.
    if (templates->getStageTemplate(job, stage + 1) == nullptr) return Err_Max;
    (void)PetCosts::takeMaterial(player, cost->mType, cost->mID, cost->mNum);
    pet->setStage(stage + 1);
    player->saveToDB();
    pet->saveToDB();
    PetCosts::raisePetEvent(MSG_PLAYER_PET_ADVANCE, player, pet);
    return Err_Ok;
}

bool PetStrengthen::internalGetSmeltReturn(Player* player, Pet* pet, Engine::Int32& money,
                                           MaterialMap& materials) {
    money = 0;
    materials.clear();
    const Engine::Int32 level = pet->getLevel();
    // A level 1 pet has paid for no level-up, so there is nothing to refund.
    if (level < 2 || player->getLevel() < level) return false;
    // Summed in 64 bits, because the costs of many levels together can exceed an Int32.
    Engine::Int64 paid = 0;
    std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int64>> units;
    // The pet's current level is left out, as its row has not been paid yet: a level 4 pet paid
    // rows 1, 2 and 3.
    for (Engine::Int32 k = kFirstLevel; k < level; ++k) {
        const PetUpgrade* cost = getUpgradeCost(k);
        // A gap in the table refuses the whole refund instead of giving part of it; money and
        // materials are still empty, as they are filled only after the loop.
        if (cost == nullptr) {
            mLogger.error("Can't find pet upgrade config, level = %d", k);
            return false;
        }
        paid += cost->mMoney;
        const Material& material = cost->mMaterial;
        if (material.mType > 0 && material.mID > 0 && material.mNum > 0) {
            // Units are added up per item before the rate is applied, so truncation happens once.
            // Three levels of 2 units make 6, and 4.8 becomes 4; truncating each level would give
            // only 3.
            units[material.mType][material.mID] += material.mNum;
        }
    }
    money = share(paid, kSmeltMoneyRate);
    for (const auto& byType : units) {
        for (const auto& byID : byType.second) {
            // A single unit paid would truncate from 0.8 to 0, so the result is raised to 1.
            materials[byType.first][byID.first] =
                std::max(share(byID.second, kSmeltMaterialRate), kLeastReturn);
        }
    }
    return true;
}

Error PetStrengthen::getSmeltReturn(Player* player, Pet* pet, Engine::Int32& money,
                                    MaterialMap& materials) {
    money = 0;
    materials.clear();
    if (player == nullptr || pet == nullptr) return Err_Failed;
    return internalGetSmeltReturn(player, pet, money, materials) ? Err_Ok : Err_Unknown;
}

Error PetStrengthen::smelt(Player* player, Pet* pet) {
    if (player == nullptr || pet == nullptr) return Err_Failed;
    // The same level limits as in the refund calculation, tested first so that they answer
    // Err_Invalid and not Err_Failed.
    if (pet->getLevel() < 2 || pet->getLevel() > player->getLevel()) return Err_Invalid;
    // A pet with activated talents is refused, so the talents have to be reset before smelting.
    if (!pet->getTalentTree().getTalents().empty()) return Err_Cannot;
    Engine::Int32 money = 0;
    MaterialMap materials;
    if (!internalGetSmeltReturn(player, pet, money, materials)) return Err_Failed;
    // Room for the whole refund is checked before the pet loses its levels, because returnItem
    // stops at the first stack it cannot place.
    if (!player->canAddToBag(materials)) return Err_NotEnouthSpace;
    PetTemplateSet* templates = PetTemplateSet::getInstance();
    if (templates == nullptr) return Err_Failed;
    const PetTemplate* first = templates->getTemplate(firstLevelID(pet->getID()));
    if (first == nullptr) return Err_Failed;
    // Checked before the pet changes: the level-1 template keeps the job.
    const PetStageTemplate* stage = templates->getStageTemplate(first->getJob(), pet->getStage());
    if (stage == nullptr) return Err_Failed;
    pet->updateTemplate(first);
    pet->updateStageTemplate(stage);
    // Raised when the pet is already back at level 1 but before the refund is paid, so handlers
    // see the player's money and bag without it.
    PetCosts::raisePetEvent(MSG_PLAYER_PET_UPGRADE, player, pet);
    pet->saveToDB();
    if (money > 0) {
        player->addMoney(money);
        PetCosts::logMoneyGained(player, PetCosts::kReasonSmelt, money);
    }
    for (const auto& byType : materials) {
        for (const auto& byID : byType.second) {
            Item::ItemBase item;
            item.mType = static_cast<Item::ItemType>(byType.first);
            item.mID = byID.first;
            item.mNum = byID.second;
            // One call per item id; returnItem splits the units into stacks.
            PetCosts::returnItem(player, item, PetCosts::kReasonSmelt, mLogger);
        }
    }
    return Err_Ok;
}
