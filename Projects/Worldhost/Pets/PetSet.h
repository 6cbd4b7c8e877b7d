#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/LoosePool.h"
#include "Projects/Worldhost/Pets/Pet.h"

// The fixed pool of pets, sized once at start-up; slots are reused, never moved. Reachable
// through getInstance() while it exists. Main thread only (or under the script lock: taking
// and freeing slots creates and releases twins).
class PetSet : public LoosePool<Pet> {
public:
    PetSet() : LoosePool("PetSet", "pet") {}

    static PetSet* getInstance() { return static_cast<PetSet*>(instance()); }

    // Builds maxPets free slots.
    [[nodiscard]] bool initPets(Engine::Int32 maxPets) { return initSlots(maxPets); }
    // Releases every pet (and its twin).
    void clearPets() { clearSlots(); }

    // Takes a slot for a pet of that template id with the given UUID (a new one when null)
    // and gives it its twin; -1 when the pool is full or the twin cannot be made (the script
    // error is printed and the slot given back). Without a running interpreter it has no twin.
    Engine::Int32 addPet(Engine::Int32 templateID, const char* uuid);
    // Drops the pet's UUID entry, clears it and frees the slot; a free or unknown slot is
    // ignored.
    void removePet(Engine::Int32 index) { freeSlot(index); }

    Pet* getPet(Engine::Int32 index) const { return getObject(index); }
    Pet* getPetByUUID(const char* uuid) const { return getObjectByUUID(uuid); }
};
