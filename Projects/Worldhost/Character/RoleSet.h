#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/LoosePool.h"

// The fixed pool of roles, sized once at start-up; slots are reused, never moved. Reachable
// through getInstance() while it exists. Main thread only (or under the script lock: taking
// and freeing slots creates and releases twins).
class RoleSet : public LoosePool<Role> {
public:
    RoleSet() : LoosePool("RoleSet", "role") {}

    static RoleSet* getInstance() { return static_cast<RoleSet*>(instance()); }

    // Builds maxRoles free slots.
    [[nodiscard]] bool initRoles(Engine::Int32 maxRoles) { return initSlots(maxRoles); }
    // Releases every role (and its twin).
    void clearRoles() { clearSlots(); }

    // Takes a slot for a role of that template id with the given UUID (a new one when null)
    // and gives it its twin; a new role (null UUID) also takes its template's values and its
    // job's default skills, talent, training tracks and caskets; -1 when the pool is full or the
    // twin cannot be made (the script error is printed and the slot given back). Without a running
    // interpreter it has no twin.
    Engine::Int32 addRole(Engine::Int32 templateID, const char* uuid);
    // Drops the role's UUID entry, clears it and frees the slot; a free or unknown slot is
    // ignored.
    void removeRole(Engine::Int32 index) { freeSlot(index); }

    Role* getRole(Engine::Int32 index) const { return getObject(index); }
    Role* getRoleByUUID(const char* uuid) const { return getObjectByUUID(uuid); }
};
