/*
 * Resets a pooled pet and passes its script state to the shared save and load helpers; both
 * clear() and the destructor release the twin.
 */
#include "Projects/Worldhost/Pet.h"

#include <string>

#include "Projects/Worldhost/PetProxy.h"
#include "Projects/Worldhost/PyText.h"

Pet::Pet() : mIndex(-1), mID(0), mUUID(), mPlayerUUID() {}

Pet::~Pet() { destroyPyObject(); }

void Pet::clear() {
    destroyPyObject();
    mIndex = -1;
    mID = 0;
    mUUID[0] = '\0';
    mPlayerUUID[0] = '\0';
}

void Pet::setUUID(const char* uuid) { copyTextField(mUUID, sizeof(mUUID), uuid); }

void Pet::setPlayerUUID(const char* uuid) { copyTextField(mPlayerUUID, sizeof(mPlayerUUID), uuid); }

// The label carries the pet's UUID, so it tells which pet the state belongs to.
bool Pet::savePythonData(char* buffer, Engine::Int32& length, Engine::Int32 capacity) {
    return savePyState(buffer, length, capacity, (std::string("pet ") + mUUID).c_str());
}

bool Pet::loadPythonData(const char* data, Engine::Int32 length) {
    return loadPyState(data, length);
}
