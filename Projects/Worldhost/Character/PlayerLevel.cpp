// The player's level: the shared level table and the experience that moves players and
// their roles up.

#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/CharacterMath.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerEvents.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/RoleTemplateSet.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Scenes/RankSystem.h"
#include "Projects/Worldhost/WorldOutbox.h"

// Maps a level to the experience a player on that level needs in order to leave it. The row of the
// highest level reached without a gap in the table works as a cap instead.
std::map<Engine::Int32, Engine::Int32> Player::mLevelUpInfo;

namespace {

// A role's template id is its job times this plus its level.
const Engine::Int32 kRoleTemplateJobFactor = 1000;

Engine::ConsoleLogger& levelLogger() {
    static Engine::ConsoleLogger logger("Player");
    return logger;
}

}  // namespace

// Reads the level from column 0 and its experience from column 1. The old table is cleared only
// after the new file has loaded, so a null or unreadable path leaves the earlier levels in force.
// A repeated level stops the load with false, and the rows read before it stay in the table.
bool Player::loadLevelUpInfo(const char* path) {
    Engine::TabFile table;
    // Without the table no player gains a level; the server still runs.
    if (path == nullptr || !table.load(path)) return true;
    mLevelUpInfo.clear();
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 level = table.getInteger(row, 0, 0);
        const Engine::Int32 experience = table.getInteger(row, 1, 0);
        if (mLevelUpInfo.count(level) != 0) {
            levelLogger().error("Load role level up info failed because of level %d repeated.",
                                level);
            return false;
        }
        mLevelUpInfo[level] = experience;
    }
    return true;
}

void Player::clearLevelUpInfo() { mLevelUpInfo.clear(); }

// Answers -1 for a level without a row. addExperience() takes a negative answer as the end of the
// table, so a row's experience must not be negative.
Engine::Int32 Player::getLevelUpExperience(Engine::Int32 level) {
    auto found = mLevelUpInfo.find(level);
    return found != mLevelUpInfo.end() ? found->second : -1;
}

// Adds the experience, then climbs one level per turn of the loop until what is left no longer
// meets the requirement. With 100 needed on level 1 and 200 on level 2, a level 1 player going
// from 0 to 250 reaches level 2 with 150 left and stops there.
void Player::addExperience(Engine::Int32 exp) {
    // The sum is made in 64 bits because two large Int32 values could overflow before the clamp
    // sees them.
    mExperience = clampBounded(static_cast<Engine::Int64>(mExperience) + exp);
    bool levelled = false;
    if (RoleSet::getInstance() != nullptr && RoleTemplateSet::getInstance() != nullptr) {
        for (;;) {
            const Engine::Int32 need = getLevelUpExperience(mLevel);
            if (need < 0 || mExperience < need) break;
            // Taken before the level and the roles change, so that after - before below is the
            // gain of this one level alone.
            const Engine::Int32 before = getBattlePoint(false);
            const Engine::Int32 next = getLevelUpExperience(mLevel + 1);
            // The top level: the experience is held at its requirement.
            if (next < 0) {
                mExperience = need;
                break;
            }
            // The level must rise before moveRolesToLevel() runs, because that method builds the
            // template ids from mLevel.
            mLevel += 1;
            mExperience -= need;
            // The second value here is the experience the new level requires, whereas the battle
            // point and experience notices pass a change.
            if (!mLoading) notifyModified(MAT_Level, next, mLevel);
            PlayerEvents::raise(MSG_PLAYER_LEVELUP, this);
            moveRolesToLevel();
            if (!mLoading) {
                const Engine::Int32 after = getBattlePoint(true);
                notifyModified(MAT_BattlePoint, after - before, after);
            }
            saveToDB();
            levelled = true;
        }
    }
    if (!mLoading) {
        // Sends the amount that was given, which can differ from the real change in mExperience
        // once levels were paid for or the cap applied.
        notifyModified(MAT_Experience, exp, mExperience);
        if (RankSystem* ranks = RankSystem::getInstance()) ranks->logLevel(this);
    }
    // Past this point roles cannot be null: levelled is set only inside the block that found a
    // RoleSet.
    if (!levelled) return;
    WorldOutbox* app = WorldOutbox::getInstance();
    RoleSet* roles = RoleSet::getInstance();
    if (app != nullptr) {
        std::vector<Engine::Int32> list;
        getRoleList(list);
        for (Engine::Int32 index : list) {
            if (Role* role = roles->getRole(index)) app->sendRoleInfo(mClientID, this, role);
        }
    }
    UpdateAllRolesSharedAttr();
    if (app != nullptr) app->notifySharedAttr(this);
}

// Gives each role the template of its job at the player's new level, then files the roles again
// under the ids and UUIDs they have after the change. New maps are filled and swapped in at the
// end, so the loop never alters the map it walks. The caller must have checked that RoleSet and
// RoleTemplateSet exist.
void Player::moveRolesToLevel() {
    RoleSet* roles = RoleSet::getInstance();
    const RoleTemplateSet* templates = RoleTemplateSet::getInstance();
    std::map<Engine::Int32, Engine::Int32> byID;
    std::map<Engine::Int32, Engine::Int32> byIndex;
    std::map<std::string, Engine::Int32> byUUID;
    bool moving = true;
    for (const auto& entry : mRoles) {
        Role* role = roles->getRole(entry.second);
        // An index the pool no longer knows is left out of the new maps and so drops from the
        // player's lists.
        if (role == nullptr) continue;
        if (moving) {
            // Job 2 at level 15 gives 2 * 1000 + 15 = 2015.
            const Engine::Int32 id = role->getJob() * kRoleTemplateJobFactor + mLevel;
            const RoleTemplate* roleTemplate = templates->getTemplate(id);
            if (roleTemplate != nullptr) {
                role->updateTemplate(roleTemplate);
            } else {
                // The level table and the role templates disagree. The role and those after
                // it stay with their player at their old templates.
                levelLogger().error("Update RoleTemplate failed. Role id %d is invalid.", id);
                moving = false;
            }
        }
        // Runs for roles that were not moved as well; otherwise the swap below would lose them.
        byID[role->getID()] = entry.second;
        byIndex[entry.second] = role->getID();
        byUUID[role->getUUID()] = entry.second;
    }
    mRoles.swap(byID);
    mRolesByIndex.swap(byIndex);
    mRolesByUUID.swap(byUUID);
}
