// A player's pets beyond attaching them, the four battle slots, and the battle point summed
// over the roles and the slotted pets.

#include <list>

#include "Projects/Worldhost/Character/CharacterMath.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Links/Skirmbroker.h"
#include "Projects/Worldhost/Pets/PetSet.h"

namespace {

// Slots count from 1, so an order of 0 is refused here; 0 is the order that unequipPet gives a pet
// outside the slots.
bool isPetSlot(Engine::Int32 order) { return order >= 1 && order <= Player::kPetSlots; }

}  // namespace

bool Player::hasPetByUUID(const char* uuid) const {
    return uuid != nullptr && mPetsByUUID.count(uuid) != 0;
}

// Walks the player's pets, since no map is keyed by job. An index that PetSet can't resolve is
// skipped rather than ending the search.
bool Player::hasPetByJob(Engine::Int32 job) const {
    PetSet* pets = PetSet::getInstance();
    if (pets == nullptr) return false;
    for (const auto& entry : mPets) {
        Pet* pet = pets->getPet(entry.second);
        if (pet != nullptr && pet->getJob() == job) return true;
    }
    return false;
}

// mPets is keyed by pet ID and holds the pet's index in PetSet. An unknown ID gives -1, so callers
// must test for that before using the result as an index.
Engine::Int32 Player::getPetByID(Engine::Int32 petID) const {
    auto found = mPets.find(petID);
    return found != mPets.end() ? found->second : -1;
}

Engine::Int32 Player::getPetByUUID(const char* uuid) const {
    if (uuid == nullptr) return -1;
    auto found = mPetsByUUID.find(uuid);
    return found != mPetsByUUID.end() ? found->second : -1;
}

// Appends without clearing, so entries already in the caller's vector stay in front.
void Player::getPetList(std::vector<Engine::Int32>& petIndexList) const {
    for (const auto& entry : mPets) petIndexList.push_back(entry.second);
}

bool Player::equipPet(Engine::Int32 petIndex, Engine::Int32 order) {
    if (!isPetSlot(order)) return false;
    PetSet* pets = PetSet::getInstance();
    if (pets == nullptr) return false;
    (void)unequipPet(order);
    Pet* pet = pets->getPet(petIndex);
    if (pet == nullptr) return false;
    // A pet sits in one slot at most. Moving a pet from slot 2 to slot 4 first empties slot 2 and
    // sets its order to 0, then the lines below enter it under 4.
    if (pet->getOrder() > 0) (void)unequipPet(pet->getOrder());
    // The slot is recorded twice, in the pet's order and in mPetsOrder; both must change together,
    // as they do in unequipPet.
    pet->setOrder(order);
    mPetsOrder[order] = petIndex;
    return true;
}

bool Player::unequipPet(Engine::Int32 order) {
    if (!isPetSlot(order)) return false;
    PetSet* pets = PetSet::getInstance();
    if (pets == nullptr) return false;
    auto found = mPetsOrder.find(order);
    if (found == mPetsOrder.end()) return false;
    // The entry is erased even when the pet no longer resolves, so a stale index can't hold the
    // slot.
    if (Pet* pet = pets->getPet(found->second)) pet->setOrder(0);
    mPetsOrder.erase(found);
    return true;
}

void Player::getEquipPetList(std::vector<Engine::Int32>& petIndexList) const {
    for (const auto& entry : mPetsOrder) petIndexList.push_back(entry.second);
}

// Besides returning the sum, this sets mTopRoleJob, which getTopRole relies on. The sum runs in 64
// bits so that it can pass the Int32 range before the final clamp.
Engine::Int32 Player::getBattlePoint(bool needCal) {
    Engine::Int64 total = 0;
    if (RoleSet* roles = RoleSet::getInstance()) {
        Engine::Int32 best = 0;
        for (const auto& entry : mRoles) {
            Role* role = roles->getRole(entry.second);
            if (role == nullptr) continue;
            total += role->getBattlePoint(needCal);
            const Engine::Int32 cached = role->getBattlePoint(false);
            // With >= the later role wins a tie: points of 300, 500 and 500 leave the third role's
            // job. It also lets a role with 0 points set the job, as best starts at 0.
            if (cached >= best) {
                best = cached;
                mTopRoleJob = role->getJob();
            }
        }
    }
    if (PetSet* pets = PetSet::getInstance()) {
        for (const auto& entry : mPetsOrder) {
            Pet* pet = pets->getPet(entry.second);
            if (pet != nullptr) total += pet->getBattlePoint(needCal);
        }
    }
    // Many strong roles could pass the Int32 range: the total saturates instead of wrapping.
    return saturateInt32(total);
}

Engine::Int32 Player::getTopRole() {
    // A job of 0 means that no top role has been found yet, so the sum is run for its side effect
    // alone. Any other value is returned as it stands until getBattlePoint runs again.
    if (mTopRoleJob == 0) (void)getBattlePoint(false);
    return mTopRoleJob;
}

boost::python::list Player::getPetBattleBuf() {
    std::list<Engine::Int32> values;
    if (Skirmbroker* broker = Skirmbroker::getInstance()) broker->getPetBuf(this, values);
    boost::python::list result;
    for (Engine::Int32 value : values) result.append(value);
    return result;
}
