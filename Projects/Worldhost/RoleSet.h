#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Role.h"

// The fixed pool of roles, sized once at start-up; slots are reused, never moved. Reachable
// through getInstance() while it exists. Main thread only (or under the script lock: taking
// and freeing slots creates and releases twins).
class RoleSet {
public:
    RoleSet();
    ~RoleSet();
    RoleSet(const RoleSet&) = delete;
    RoleSet& operator=(const RoleSet&) = delete;

    static RoleSet* getInstance();

    // Builds maxRoles free slots.
    [[nodiscard]] bool initRoles(Engine::Int32 maxRoles);
    // Releases every role (and its twin).
    void clearRoles();

    // Takes a slot for a role of that template id with the given UUID (a new one when null)
    // and gives it its twin; -1 when the pool is full or the twin cannot be made (the script
    // error is printed and the slot given back). Without a running interpreter it has no twin.
    Engine::Int32 addRole(Engine::Int32 templateID, const char* uuid);
    // Drops the role's UUID entry, clears it and frees the slot; a free or unknown slot is
    // ignored.
    void removeRole(Engine::Int32 index);

    Role* getRole(Engine::Int32 index) const;
    Role* getRoleByUUID(const char* uuid) const;
    Engine::Int32 getUsed() const { return static_cast<Engine::Int32>(mByUUID.size()); }
    Engine::Int32 getTotal() const { return static_cast<Engine::Int32>(mRoles.size()); }

private:
    Engine::ConsoleLogger mLogger;
    std::vector<std::unique_ptr<Role>> mRoles;
    std::vector<bool> mUsed;
    std::vector<Engine::Int32> mFree;  // free slots, the next one last
    std::map<std::string, Engine::Int32> mByUUID;
};
