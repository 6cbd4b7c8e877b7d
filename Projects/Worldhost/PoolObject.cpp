/*
 * Holds the twin-related and text-setting members of the pooled object template and instantiates
 * them for roles, pets and items. The proxy headers are needed here alone, because the explicit
 * instantiations at the end supply the code that other sources link to.
 */
#include "Projects/Worldhost/PoolObject.h"

#include <string>

#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Pets/Pet.h"
#include "Projects/Worldhost/Script/ItemProxy.h"
#include "Projects/Worldhost/Script/PetProxy.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/RoleProxy.h"

template <typename T, typename TProxy>
PoolObject<T, TProxy>::PoolObject() : mIndex(-1), mID(0), mUUID(), mPlayerUUID() {}

template <typename T, typename TProxy>
PoolObject<T, TProxy>::~PoolObject() {
    this->destroyPyObject();
}

template <typename T, typename TProxy>
void PoolObject<T, TProxy>::clear() {
    // The twin goes first, while index, id and UUID still have their values, in case its release
    // runs script code that looks at them.
    this->destroyPyObject();
    mIndex = -1;
    mID = 0;
    // Ending the text at its first byte is enough to make the getter return "".
    mUUID[0] = '\0';
    mPlayerUUID[0] = '\0';
}

template <typename T, typename TProxy>
void PoolObject<T, TProxy>::setUUID(const char* uuid) {
    copyTextField(mUUID, sizeof(mUUID), uuid);
}

template <typename T, typename TProxy>
void PoolObject<T, TProxy>::setPlayerUUID(const char* uuid) {
    copyTextField(mPlayerUUID, sizeof(mPlayerUUID), uuid);
}

template <typename T, typename TProxy>
bool PoolObject<T, TProxy>::savePythonData(char* buffer, Engine::Int32& length,
                                           Engine::Int32 capacity) {
    return this->savePyState(buffer, length, capacity,
                             (std::string(T::kScriptModule) + " " + mUUID).c_str());
}

template <typename T, typename TProxy>
bool PoolObject<T, TProxy>::loadPythonData(const char* data, Engine::Int32 length) {
    return this->loadPyState(data, length);
}

// Every pooled type needs a line here, after the definitions above; without it, users of these
// members fail to link.
template class PoolObject<Role, RoleProxy>;
template class PoolObject<Pet, PetProxy>;
template class PoolObject<Item, ItemProxy>;
