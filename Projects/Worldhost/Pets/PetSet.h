#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/LoosePool.h"
#include "Projects/Worldhost/Pets/Pet.h"

// The fixed pool of pets, sized once at start-up; slots are reused, never moved. Reachable
// through getInstance() while it exists. Main thread only (or under the script lock: taking
// and freeing slots creates and releases twins).
class PetSet : public LoosePool<Pet> {
public:
    PetSet() : LoosePool("PetSet", "pet"), mLogger("PetSet") {}

    static PetSet* getInstance() { return static_cast<PetSet*>(instance()); }

    // Builds maxPets free slots.
    [[nodiscard]] bool initPets(Engine::Int32 maxPets) { return initSlots(maxPets); }
    // Releases every pet (and its twin).
    void clearPets() { clearSlots(); }
    // Whether a pet can be added now.
    bool hasFreeSlot() const { return getUsed() < getTotal(); }

    // Takes a slot for a pet of that template with the given UUID (a new one when null),
    // gives it its twin, fills it from the template at stage 1 and binds its talent tree.
    // -1 without the template registry, for an unknown template (logged), when the pool is
    // full, or when the twin cannot be made (the script error is printed and the slot given
    // back). The owner, hash, slot and loading flag are the caller's.
    Engine::Int32 addPet(Engine::Int32 templateID, const char* uuid);
    // Drops the pet's UUID entry, clears it and frees the slot; a free or unknown slot is
    // ignored.
    void removePet(Engine::Int32 index) { freeSlot(index); }
    void removePetByUUID(const char* uuid) {
        if (Pet* pet = getPetByUUID(uuid)) removePet(pet->getIndex());
    }

    Pet* getPet(Engine::Int32 index) const { return getObject(index); }
    Pet* getPetByUUID(const char* uuid) const { return getObjectByUUID(uuid); }

private:
    Engine::ConsoleLogger mLogger;
};
