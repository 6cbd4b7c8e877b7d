/*
 * Manages a fixed pool of roles through a stack of free slots, a used flag per slot and a map from
 * UUID to slot. addRole and removeRole keep the three in step, and the getters trust a slot only
 * while its flag is set. initRoles has to run first; until then the free stack is empty and
 * addRole returns -1.
 */
#include "Projects/Worldhost/RoleSet.h"

#include "Projects/Worldhost/ObjectUUID.h"
#include "Projects/Worldhost/RoleProxy.h"

namespace {

RoleSet* gInstance = nullptr;

const char kModule[] = "role";
const char kClass[] = "Role";

}  // namespace

RoleSet::RoleSet() : mLogger("RoleSet") { gInstance = this; }

RoleSet::~RoleSet() {
    clearRoles();
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

RoleSet* RoleSet::getInstance() { return gInstance; }

bool RoleSet::initRoles(Engine::Int32 maxRoles) {
    // A filled pool is refused too; clearRoles has to empty it before it can be sized again.
    if (maxRoles <= 0 || !mRoles.empty()) {
        mLogger.error("Invalid role pool size %d.", maxRoles);
        return false;
    }
    mRoles.reserve(static_cast<size_t>(maxRoles));
    for (Engine::Int32 i = 0; i < maxRoles; ++i) {
        mRoles.push_back(std::make_unique<Role>());
        // Pushed in descending order because slots are taken from the back: a pool of 3 stacks 2,
        // 1, 0 and hands out slot 0 first.
        mFree.push_back(maxRoles - 1 - i);
    }
    mUsed.assign(static_cast<size_t>(maxRoles), false);
    return true;
}

void RoleSet::clearRoles() {
    for (Engine::Int32 i = 0; i < getTotal(); ++i) {
        removeRole(i);
    }
    mRoles.clear();
    mUsed.clear();
    mFree.clear();
    mByUUID.clear();
}

Engine::Int32 RoleSet::addRole(Engine::Int32 templateID, const char* uuid) {
    if (mFree.empty()) {
        return -1;
    }
    std::string key = uuid != nullptr ? std::string(uuid) : newObjectUUID();
    if (mByUUID.count(key) != 0) {
        mLogger.error("Same uuid: %s", key.c_str());
        return -1;
    }
    // Take the slot before the twin is made: its script constructor may create roles too.
    Engine::Int32 index = mFree.back();
    mFree.pop_back();
    Role* role = mRoles[static_cast<size_t>(index)].get();
    // Until the twin exists the slot is neither free nor used, so getRole returns null for it. On
    // failure it goes back on the stack and no UUID entry has been made.
    if (Py_IsInitialized() && !role->tryCreatePyObject(kModule, kClass)) {
        role->clear();
        mFree.push_back(index);
        return -1;
    }
    mUsed[static_cast<size_t>(index)] = true;
    role->setIndex(index);
    role->setID(templateID);
    role->setUUID(key.c_str());
    // Keyed by the text the role itself holds, since removeRole erases by that same text.
    mByUUID[role->getUUID()] = index;
    return index;
}

void RoleSet::removeRole(Engine::Int32 index) {
    if (index < 0 || index >= getTotal() || !mUsed[static_cast<size_t>(index)]) {
        return;
    }
    Role* role = mRoles[static_cast<size_t>(index)].get();
    // Releasing the twin can run script code: the slot counts as free for lookups before,
    // and is handed out again only after the role is clean.
    mUsed[static_cast<size_t>(index)] = false;
    mByUUID.erase(role->getUUID());
    role->clear();
    mFree.push_back(index);
}

Role* RoleSet::getRole(Engine::Int32 index) const {
    if (index < 0 || index >= getTotal() || !mUsed[static_cast<size_t>(index)]) {
        return nullptr;
    }
    return mRoles[static_cast<size_t>(index)].get();
}

Role* RoleSet::getRoleByUUID(const char* uuid) const {
    if (uuid == nullptr) {
        return nullptr;
    }
    auto found = mByUUID.find(uuid);
    return found != mByUUID.end() ? getRole(found->second) : nullptr;
}
