/*
 * Hands out pets from a fixed set of preallocated slots and finds them by index or UUID. addPet
 * moves an index from the free list into the used flags and the UUID map, and removePet reverses
 * that. These three must agree, because getPet trusts the flag and getUsed counts the map.
 */
#include "Projects/Worldhost/PetSet.h"

#include "Projects/Worldhost/ObjectUUID.h"
#include "Projects/Worldhost/PetProxy.h"

namespace {

PetSet* gInstance = nullptr;

const char kModule[] = "pet";
const char kClass[] = "Pet";

}  // namespace

PetSet::PetSet() : mLogger("PetSet") { gInstance = this; }

PetSet::~PetSet() {
    clearPets();
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

PetSet* PetSet::getInstance() { return gInstance; }

bool PetSet::initPets(Engine::Int32 maxPets) {
    if (maxPets <= 0 || !mPets.empty()) {
        mLogger.error("Invalid pet pool size %d.", maxPets);
        return false;
    }
    mPets.reserve(static_cast<size_t>(maxPets));
    for (Engine::Int32 i = 0; i < maxPets; ++i) {
        mPets.push_back(std::make_unique<Pet>());
        // Indexes are pushed in descending order because addPet takes from the back: with three
        // pets the list is 2, 1, 0 and slot 0 goes out first.
        mFree.push_back(maxPets - 1 - i);
    }
    mUsed.assign(static_cast<size_t>(maxPets), false);
    return true;
}

void PetSet::clearPets() {
    for (Engine::Int32 i = 0; i < getTotal(); ++i) {
        removePet(i);
    }
    mPets.clear();
    mUsed.clear();
    mFree.clear();
    mByUUID.clear();
}

Engine::Int32 PetSet::addPet(Engine::Int32 templateID, const char* uuid) {
    if (mFree.empty()) {
        return -1;
    }
    std::string key = uuid != nullptr ? std::string(uuid) : newObjectUUID();
    if (mByUUID.count(key) != 0) {
        mLogger.error("Same uuid: %s", key.c_str());
        return -1;
    }
    // Take the slot before the twin is made: its script constructor may create pets too.
    Engine::Int32 index = mFree.back();
    mFree.pop_back();
    Pet* pet = mPets[static_cast<size_t>(index)].get();
    // While the script constructor runs, the slot is off the free list but not yet marked used, so
    // getPet returns null for it.
    if (Py_IsInitialized() && !pet->tryCreatePyObject(kModule, kClass)) {
        pet->clear();
        mFree.push_back(index);
        return -1;
    }
    mUsed[static_cast<size_t>(index)] = true;
    pet->setIndex(index);
    pet->setID(templateID);
    pet->setUUID(key.c_str());
    // The key is the text as the pet stores it, the same text removePet later erases by.
    mByUUID[pet->getUUID()] = index;
    return index;
}

void PetSet::removePet(Engine::Int32 index) {
    if (index < 0 || index >= getTotal() || !mUsed[static_cast<size_t>(index)]) {
        return;
    }
    Pet* pet = mPets[static_cast<size_t>(index)].get();
    // Releasing the twin can run script code: the slot counts as free for lookups before,
    // and is handed out again only after the pet is clean.
    mUsed[static_cast<size_t>(index)] = false;
    mByUUID.erase(pet->getUUID());
    pet->clear();
    mFree.push_back(index);
}

Pet* PetSet::getPet(Engine::Int32 index) const {
    if (index < 0 || index >= getTotal() || !mUsed[static_cast<size_t>(index)]) {
        return nullptr;
    }
    return mPets[static_cast<size_t>(index)].get();
}

Pet* PetSet::getPetByUUID(const char* uuid) const {
    if (uuid == nullptr) {
        return nullptr;
    }
    auto found = mByUUID.find(uuid);
    return found != mByUUID.end() ? getPet(found->second) : nullptr;
}
