#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Pet.h"

// The fixed pool of pets, sized once at start-up; slots are reused, never moved. Reachable
// through getInstance() while it exists. Main thread only (or under the script lock: taking
// and freeing slots creates and releases twins).
class PetSet {
public:
    PetSet();
    ~PetSet();
    PetSet(const PetSet&) = delete;
    PetSet& operator=(const PetSet&) = delete;

    static PetSet* getInstance();

    // Builds maxPets free slots.
    [[nodiscard]] bool initPets(Engine::Int32 maxPets);
    // Releases every pet (and its twin).
    void clearPets();

    // Takes a slot for a pet of that template id with the given UUID (a new one when null)
    // and gives it its twin; -1 when the pool is full or the twin cannot be made (the script
    // error is printed and the slot given back). Without a running interpreter it has no twin.
    Engine::Int32 addPet(Engine::Int32 templateID, const char* uuid);
    // Drops the pet's UUID entry, clears it and frees the slot; a free or unknown slot is
    // ignored.
    void removePet(Engine::Int32 index);

    Pet* getPet(Engine::Int32 index) const;
    Pet* getPetByUUID(const char* uuid) const;
    Engine::Int32 getUsed() const { return static_cast<Engine::Int32>(mByUUID.size()); }
    Engine::Int32 getTotal() const { return static_cast<Engine::Int32>(mPets.size()); }

private:
    Engine::ConsoleLogger mLogger;
    std::vector<std::unique_ptr<Pet>> mPets;
    std::vector<bool> mUsed;
    std::vector<Engine::Int32> mFree;  // free slots, the next one last
    std::map<std::string, Engine::Int32> mByUUID;
};
