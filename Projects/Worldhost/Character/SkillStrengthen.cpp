/*
 * Raises and advances the skills of a player's current role at the price set by two cost tables.
 * An upgrade spends energy and adds one level; an advance spends bag items and replaces the skill
 * with its successor, which must be known to SkillSet. Both finish their checks before taking
 * anything, then charge, change the role, write the log and raise an event, in which order
 * listeners see the finished state. Each cost table is read into a temporary map and swapped in
 * once complete.
 */
#include "Projects/Worldhost/Character/SkillStrengthen.h"

#include <string>

#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/BagCharge.h"
#include "Projects/Worldhost/Character/CostText.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerEvents.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/SkillSet.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

// Operation log types and the resource kind of energy in them.
const Engine::Int32 kLogEnergySpent = 32;
const Engine::Int32 kLogSkillUpgrade = 34;
const Engine::Int32 kLogSkillAdvance = 35;
const Engine::Int32 kEnergyKind = 5;
// Cost entries: three numbers are an item, two a resource.
const size_t kItemCostSize = 3;
const size_t kResCostSize = 2;

// Null for a null player, a missing RoleSet or an unknown current role, so callers can cover all
// three with one test.
Role* currentRole(Player* player) {
    RoleSet* roles = RoleSet::getInstance();
    return player != nullptr && roles != nullptr ? roles->getRole(player->getCurRole()) : nullptr;
}

void log(Player* player, Engine::Int32 type, Engine::Int32 p0, Engine::Int32 p1, Engine::Int32 p2,
         Engine::Int32 p3, const char* description) {
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(), type,
          p0, p1, p2, p3, description, "NULL");
}

}  // namespace

SkillStrengthen* SkillStrengthen::mInstance = nullptr;

SkillStrengthen::SkillStrengthen() : mLogger("SkillStrengthen") { mInstance = this; }

SkillStrengthen::~SkillStrengthen() {
    clearConfig();
    if (mInstance == this) mInstance = nullptr;
}

SkillStrengthen* SkillStrengthen::getInstance() { return mInstance; }

bool SkillStrengthen::loadConfig(const char* directory) {
    const std::string base = directory != nullptr ? directory : "";
    {
        Engine::TabFile table;
        if (!SettingsLoader::loadTable(table, mLogger, (base + "skillupgrade.txt").c_str()))
            return false;
        // Filled apart from the live table, so a repeated level returns false with the previous
        // upgrade costs still in place.
        std::unordered_map<Engine::Int32, Engine::Int32> loaded;
        for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
            const Engine::Int32 level = table.getInteger(row, 0, 0);
            if (!loaded.emplace(level, table.getInteger(row, 1, 0)).second) {
                mLogger.error("Load skill upgrade info failed because of key [%d] repeated.",
                              level);
                return false;
            }
        }
        // The upgrade costs are live from here on; a later failure in skilladvance.txt does not
        // bring the old ones back.
        mUpgradeInfo.swap(loaded);
    }
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, (base + "skilladvance.txt").c_str()))
        return false;
    std::unordered_map<Engine::Int32, AdvanceInfo> loaded;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        AdvanceInfo info;
        info.mID = table.getInteger(row, 0, 0);
        info.mNewID = table.getInteger(row, 1, 0);
        // The length of an entry decides its kind: {1, 2001, 5} becomes a material with type 1, id
        // 2001 and count 5, while {5, 300} becomes a resource. Entries of another length are
        // skipped without a log line.
        for (const std::vector<Engine::Int32>& entry :
             CostText::parse(table.getString(row, 2, ""))) {
            if (entry.size() == kItemCostSize) {
                info.mMaterial.push_back(Matrial{entry[0], entry[1], entry[2]});
            } else if (entry.size() == kResCostSize) {
                info.mRes.push_back(Res{entry[0], entry[1]});
            }
        }
        if (loaded.count(info.mID) != 0) {
            mLogger.error("Load skill advance info failed because of key [%d] repeated.", info.mID);
            return false;
        }
        loaded[info.mID] = info;
    }
    mAdvanceInfo.swap(loaded);
    return true;
}

void SkillStrengthen::clearConfig() {
    mUpgradeInfo.clear();
    mAdvanceInfo.clear();
}

// -1 means that the level has no row, which keeps it apart from a listed cost of 0.
Engine::Int32 SkillStrengthen::getUpgradeCost(Engine::Int32 level) const {
    auto found = mUpgradeInfo.find(level);
    return found != mUpgradeInfo.end() ? found->second : -1;
}

// The pointer leads into the live map, so clearConfig or a successful loadConfig ends its
// validity; callers should not keep it.
const SkillStrengthen::AdvanceInfo* SkillStrengthen::getAdvanceInfo(Engine::Int32 skillID) const {
    auto found = mAdvanceInfo.find(skillID);
    return found != mAdvanceInfo.end() ? &found->second : nullptr;
}

// The cost depends on the current level alone, so the skill id plays no part, and whether the role
// has the skill is left to upgrade.
Error SkillStrengthen::canStrengthen(Player* player, Engine::Int32 /*skillID*/,
                                     Engine::Int32 level) const {
    if (player == nullptr) return Err_Unknown;
    // A skill cannot rise above the player's level: a level 10 player may take a skill from 9 to
    // 10, but not from 10 to 11.
    if (player->getLevel() <= level) return Err_LevelLimitation;
    auto found = mUpgradeInfo.find(level);
    // The last listed level marks the cap: with rows 1 to 9, a skill at level 10 has no further
    // cost and counts as maxed.
    if (found == mUpgradeInfo.end()) return Err_Max;
    if (player->getEnergy() < found->second) return Err_NotEnoughMaterial;
    return Err_Ok;
}

// On success level is raised for the caller too; on an error both references keep their values.
Error SkillStrengthen::upgrade(Player* player, Engine::Int32& skillID, Engine::Int32& level) {
    const Error checked = canStrengthen(player, skillID, level);
    if (checked != Err_Ok) return checked;
    Role* role = currentRole(player);
    if (role == nullptr) return Err_Unknown;
    if (!role->hasSkill(skillID)) return Err_NotExist;
    // canStrengthen has already found this row, so the lookup does not insert an empty one.
    const Engine::Int32 cost = mUpgradeInfo[level];
    player->addEnergy(-cost);
    // Energy is read after the charge, so the entry holds the cost together with what the player
    // has left.
    log(player, kLogEnergySpent, kEnergyKind, cost, 0, player->getEnergy(), "upgrade");
    log(player, kLogSkillUpgrade, skillID, level, cost, 0, "");
    role->addSkill(skillID, level + 1);
    level = level + 1;
    PlayerEvents::raise(MSG_PLAYER_SKILL_UPGRADE, player, skillID);
    return Err_Ok;
}

// On success skillID is changed to the successor's id for the caller, and the new skill starts at
// the level passed in. A null player ends in Err_Unknown through currentRole.
Error SkillStrengthen::advance(Player* player, Engine::Int32& skillID, Engine::Int32 level) {
    Role* role = currentRole(player);
    if (role == nullptr) return Err_Unknown;
    if (!role->hasSkill(skillID)) return Err_NotExist;
    auto row = mAdvanceInfo.find(skillID);
    if (row == mAdvanceInfo.end()) return Err_Max;
    SkillSet* skills = SkillSet::getInstance();
    const Skill* successor = skills != nullptr ? skills->getSkill(row->second.mNewID) : nullptr;
    if (successor == nullptr) return Err_NotExist;
    // The limit comes from the successor but is measured against the current skill: a successor
    // with limit 5 needs the old skill at level 5 or higher.
    if (successor->getLevelLimit() > role->getSkillLevel(skillID)) return Err_LevelLimitation;
    // Checks the whole list before the charging loop below, so a shortage in the last material
    // does not cost the player the earlier ones.
    for (const Matrial& material : row->second.mMaterial) {
        if (player->getItemNum(material.mType, material.mID) < material.mNum)
            return Err_NotEnoughMaterial;
    }
    Engine::Int64 spent = 0;
    for (const Matrial& material : row->second.mMaterial) {
        chargeBagItem(player, material.mType, material.mID, material.mNum);
        spent += material.mNum;
    }
    // skillID is about to be overwritten, and delSkill still needs the old id.
    const Engine::Int32 oldID = skillID;
    skillID = row->second.mNewID;
    role->delSkill(oldID);
    role->addSkill(skillID, level);
    // Logs the new skill id, with the summed item count of all materials as the last number.
    log(player, kLogSkillAdvance, skillID, level, 0, static_cast<Engine::Int32>(spent), "advance");
    PlayerEvents::raise(MSG_PLAYER_SKILL_ADVANCE, player, skillID);
    return Err_Ok;
}
