// The shared attributes of a player's roles: each role gives the roles of other jobs a part
// of its own Life, Attack or Defence.

#include <vector>

#include "Engine/Types.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/SharedAttribute.h"

namespace {

// One role's entry of the shared-attribute notice (SharedAttrRoleInfo): ten little-endian
// Int32: job, final Life, Attack, Defence (shared parts included), shared Life, Attack,
// Defence, and the shared levels of condition types 1, 2, 3.
const Engine::Int32 kSharedAttrRoleInfoSize = 40;

// Writes the lowest byte first and moves offset on by 4: 258 becomes the bytes 2, 1, 0, 0. There
// is no bounds check, so the caller's buffer must have the room.
void putInt32(char* out, Engine::Int32& offset, Engine::Int32 value) {
    // Shifting an unsigned value keeps negative numbers well defined; -1 is written as four bytes
    // of 0xFF.
    const Engine::UInt32 bits = static_cast<Engine::UInt32>(value);
    for (Engine::Int32 i = 0; i < 4; ++i)
        out[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    offset += 4;
}

// Turns pool indexes into roles and leaves out those the pool does not know, so the callers can
// use each pointer without a check. Without a pool the list is empty.
std::vector<Role*> collectRoles(const std::vector<Engine::Int32>& indexes) {
    std::vector<Role*> roles;
    RoleSet* pool = RoleSet::getInstance();
    for (Engine::Int32 index : indexes) {
        Role* role = pool != nullptr ? pool->getRole(index) : nullptr;
        if (role != nullptr) roles.push_back(role);
    }
    return roles;
}

// Compares jobs, not pointers: the giver is passed over, and so would be another role of the same
// job. The receiver files the value under the giver's job and the buff type.
void giveToOthers(const std::vector<Role*>& roles, Role* giver, Engine::Int32 buffType,
                  Engine::Int32 value) {
    for (Role* other : roles) {
        if (other->getJob() != giver->getJob())
            other->SetOtherRoleSharedAttr(giver->getJob(), buffType, value);
    }
}

}  // namespace

// Works in three passes over the same roles. All of them are refreshed before the first share is
// calculated, then each role gives its share for each condition type, and a last refresh follows
// once every share has been handed out. Below the opening level nothing happens.
void Player::UpdateAllRolesSharedAttr() {
    if (mLevel < SharedAttribute::kOpenLevel || RoleSet::getInstance() == nullptr) return;
    std::vector<Engine::Int32> indexes;
    getRoleList(indexes);
    const std::vector<Role*> roles = collectRoles(indexes);
    for (Role* role : roles) role->UpdateSharedAttr();
    for (Role* role : roles) {
        for (Engine::Int32 type = SharedAttribute::ECT_QUALITIY; type < SharedAttribute::ECT_COUNT;
             ++type) {
            Engine::Int32 buffType = 0;
            Engine::Int32 value = 0;
            // When no share can be calculated, nothing is handed out for this type.
            if (role->calculateShareAttr(type, buffType, value))
                giveToOthers(roles, role, buffType, value);
        }
    }
    for (Role* role : roles) role->UpdateSharedAttr();
}

// The narrower form for a change to a single role: only this role is refreshed and only its shares
// are handed out again. What the other roles give is not recalculated.
void Player::UpdateOneRoleSharedAttr(Role* role) {
    if (role == nullptr || mLevel < SharedAttribute::kOpenLevel ||
        RoleSet::getInstance() == nullptr)
        return;
    std::vector<Engine::Int32> indexes;
    getRoleList(indexes);
    const std::vector<Role*> roles = collectRoles(indexes);
    role->UpdateSharedAttr();
    SharedAttribute* table = SharedAttribute::getInstance();
    for (Engine::Int32 type = SharedAttribute::ECT_QUALITIY; type < SharedAttribute::ECT_COUNT;
         ++type) {
        Engine::Int32 buffType = 0;
        Engine::Int32 value = 0;
        if (role->calculateShareAttr(type, buffType, value)) {
            giveToOthers(roles, role, buffType, value);
        } else {
            // A missing row clears what the role gave.
            giveToOthers(roles, role, table != nullptr ? table->getBufferType(type) : -1, 0);
        }
    }
}

// Appends one entry per role, adding to count and offset rather than setting them, so the caller
// must initialise both. The buffer needs 40 bytes per role from offset on: starting at 8, three
// roles end at 128 and raise count by 3.
void Player::BuildShareAttrNotifyInfo(char* buffer, Engine::Int32& count, Engine::Int32& offset) {
    std::vector<Engine::Int32> indexes;
    getRoleList(indexes);
    for (Role* role : collectRoles(indexes)) {
        const Engine::Int32 start = offset;
        putInt32(buffer, offset, role->getJob());
        putInt32(buffer, offset, role->getFinalLife());
        putInt32(buffer, offset, role->getFinalAttack());
        putInt32(buffer, offset, role->getFinalDefence());
        putInt32(buffer, offset, role->getSharedLife());
        putInt32(buffer, offset, role->getSharedAttack());
        putInt32(buffer, offset, role->getSharedDefence());
        // Seven numbers are written before this loop; the three levels bring the entry to 10 * 4 =
        // 40 bytes.
        for (Engine::Int32 type = SharedAttribute::ECT_QUALITIY; type < SharedAttribute::ECT_COUNT;
             ++type)
            putInt32(buffer, offset, role->GetSharedAttrLevel(type));
        // Steps by the fixed entry size, so the next entry starts in the right place however many
        // bytes the loop wrote.
        offset = start + kSharedAttrRoleInfoSize;
        ++count;
    }
}
