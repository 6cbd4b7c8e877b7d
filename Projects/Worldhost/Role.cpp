/*
 * Implements a pooled role's identity fields and its script twin, which is released on clear and
 * destruction and whose state is saved and loaded through the base class.
 */
#include "Projects/Worldhost/Role.h"

#include <string>

#include "Projects/Worldhost/PyText.h"
#include "Projects/Worldhost/RoleProxy.h"

Role::Role() : mIndex(-1), mID(0), mUUID(), mPlayerUUID() {}

Role::~Role() { destroyPyObject(); }

void Role::clear() {
    // Releasing the twin before the fields are reset lets script code run by the release still see
    // the role's identity.
    destroyPyObject();
    mIndex = -1;
    mID = 0;
    mUUID[0] = '\0';
    mPlayerUUID[0] = '\0';
}

void Role::setUUID(const char* uuid) { copyTextField(mUUID, sizeof(mUUID), uuid); }

void Role::setPlayerUUID(const char* uuid) {
    copyTextField(mPlayerUUID, sizeof(mPlayerUUID), uuid);
}

bool Role::savePythonData(char* buffer, Engine::Int32& length, Engine::Int32 capacity) {
    return savePyState(buffer, length, capacity, (std::string("role ") + mUUID).c_str());
}

bool Role::loadPythonData(const char* data, Engine::Int32 length) {
    return loadPyState(data, length);
}
