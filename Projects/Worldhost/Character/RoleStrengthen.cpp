/*
 * Loads the casket and training tables and runs the operations paid for by them: training a role's
 * track, upgrading a casket and advancing it. loadConfig has to come first, because the getters
 * and operations look rows up in the maps it fills, and without rows the operations are refused.
 * Each operation finishes its checks before it changes or spends anything, then updates the role
 * and raises an event. upgrade and advance also log the cost and save the role.
 */
#include "Projects/Worldhost/Character/RoleStrengthen.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "Engine/FileUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/CostText.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerEvents.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

const char* const kUpgradeFile = "roleCasketUpgrade.txt";
const char* const kAdvanceFile = "roleCasketAdvance.txt";
const char* const kInvokeFile = "roleCasketInvoke.txt";
const char* const kTrainExtraFile = "roleTrainExtra.txt";
// Loaded in this order, which matters for mLevelUpInfo: the first file to name a level sets its
// experience.
const char* const kTrainFiles[] = {"role1Train.txt", "role2Train.txt", "role3Train.txt"};

// Operation logs of the casket operations, and the money kind in type 17.
const Engine::Int32 kLogMoneySpent = 17;
const Engine::Int32 kLogCasketUpgrade = 21;
const Engine::Int32 kLogCasketAdvance = 22;
const Engine::Int32 kMoneyKindCasket = 4;
// Track levels rise in steps of ten: a step is only entered when every track reached it.
const Engine::Int32 kTrainStep = 10;
const size_t kMaterialSize = 3;

void log(Player* player, Engine::Int32 type, Engine::Int32 p0, Engine::Int32 p1, Engine::Int32 p2,
         Engine::Int32 p3, const char* description) {
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(), type,
          p0, p1, p2, p3, description, "NULL");
}

// Reads the seven attribute columns starting at first into info.
void readValues(const Engine::TabFile& table, Engine::Int32 row, Engine::Int32 first,
                RoleStrengthen::Info& info) {
    // The seven columns have a fixed order and the caller says where they begin: from 2, as in the
    // extra table, dodge is column 8; from 3, as in the job tables, it is column 9.
    info.mLife = table.getInteger(row, first, 0);
    info.mAttack = table.getInteger(row, first + 1, 0);
    info.mDefence = table.getInteger(row, first + 2, 0);
    info.mCritical = table.getInteger(row, first + 3, 0);
    info.mAntiCritical = table.getInteger(row, first + 4, 0);
    info.mHit = table.getInteger(row, first + 5, 0);
    info.mDodge = table.getInteger(row, first + 6, 0);
}

// Only looks, so it can run among the checks before anything is spent. An empty list passes.
bool hasMaterials(Player* player, const std::vector<RoleStrengthen::Material>& materials) {
    for (const RoleStrengthen::Material& material : materials) {
        if (player->getItemNum(material.mType, material.mID) < material.mNum) return false;
    }
    return true;
}

// Consumes the materials and gives the units spent.
Engine::Int32 spendMaterials(Player* player,
                             const std::vector<RoleStrengthen::Material>& materials) {
    // Adds up the configured amounts, not what the removals report, so callers first make sure
    // with hasMaterials. The 64-bit sum is capped on return to fit the log parameter.
    Engine::Int64 spent = 0;
    for (const RoleStrengthen::Material& material : materials) {
        (void)player->removeItemAndDestroy(material.mType, material.mID, material.mNum);
        spent += material.mNum;
    }
    return spent > INT32_MAX ? INT32_MAX : static_cast<Engine::Int32>(spent);
}

}  // namespace

// Lets a caller pick a column by the role's attribute number; an attribute the tables have no
// column for gives 0.
Engine::Int32 RoleStrengthen::Info::value(Engine::Int32 attribute) const {
    switch (attribute) {
        case Role::MA_Life:
            return mLife;
        case Role::MA_Attack:
            return mAttack;
        case Role::MA_Defence:
            return mDefence;
        case Role::MA_Critical:
            return mCritical;
        case Role::MA_AntiCritical:
            return mAntiCritical;
        case Role::MA_Hit:
            return mHit;
        case Role::MA_Dodge:
            return mDodge;
        default:
            return 0;
    }
}

RoleStrengthen* RoleStrengthen::mInstance = nullptr;

// The newest object becomes the one getInstance returns.
RoleStrengthen::RoleStrengthen() : mLogger("RoleStrengthen") { mInstance = this; }

RoleStrengthen::~RoleStrengthen() {
    clearConfig();
    // Leaves the pointer alone when a later object has taken it over.
    if (mInstance == this) mInstance = nullptr;
}

RoleStrengthen* RoleStrengthen::getInstance() { return mInstance; }

// Each entry has three pieces, type, id and amount: "3", "1001" and "5" ask for five units of item
// 1001 of type 3. An entry of another length is logged and skipped while the others are kept, so a
// malformed row costs less than intended rather than stopping the load. strtol reads a piece
// without leading digits as 0.
std::vector<RoleStrengthen::Material> RoleStrengthen::parseMaterials(
    const char* text, Engine::ConsoleLogger& logger) {
    std::vector<Material> materials;
    for (const std::vector<std::string>& pieces : CostText::split(text)) {
        if (pieces.size() != kMaterialSize) {
            logger.error("material %s parse failed.", CostText::join(pieces).c_str());
            continue;
        }
        Material material;
        material.mType = static_cast<Engine::Int32>(std::strtol(pieces[0].c_str(), nullptr, 10));
        material.mID = static_cast<Engine::Int32>(std::strtol(pieces[1].c_str(), nullptr, 10));
        material.mNum = static_cast<Engine::Int32>(std::strtol(pieces[2].c_str(), nullptr, 10));
        materials.push_back(material);
    }
    return materials;
}

// Stops at the first table that cannot be loaded and keeps the rows read so far. The maps are not
// emptied here, and several of them keep an existing row over a new one, so a reload needs
// clearConfig first. The folder is joined to the file names as it stands and must bring its own
// trailing separator; null means bare file names.
bool RoleStrengthen::loadConfig(const char* folder) {
    const std::string base = folder != nullptr ? folder : "";
    Engine::TabFile table;

    if (!SettingsLoader::loadTable(table, mLogger, (base + kUpgradeFile).c_str())) return false;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        CasketUpgrade upgrade;
        upgrade.mLevel = table.getInteger(row, 0, 0);
        upgrade.mMoney = table.getInteger(row, 1, 0);
        upgrade.mMaterial = parseMaterials(table.getString(row, 2, ""), mLogger);
        // For a repeated level the first row stays in force.
        if (!mCasketUpgrade.emplace(upgrade.mLevel, upgrade).second)
            mLogger.error("Load role casket upgrade info failed because of key [%d] repeated.",
                          upgrade.mLevel);
    }

    if (!SettingsLoader::loadTable(table, mLogger, (base + kAdvanceFile).c_str())) return false;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        CasketAdvance advance;
        advance.mJob = table.getInteger(row, 0, 0);
        advance.mPos = table.getInteger(row, 1, 0);
        advance.mQuality = table.getInteger(row, 2, 0);
        advance.mNeedPlayerLevel = table.getInteger(row, 3, 0);
        advance.mCos = table.getInteger(row, 4, 0);
        advance.mMoney = table.getInteger(row, 5, 0);
        advance.mMaterial = parseMaterials(table.getString(row, 6, ""), mLogger);
        // Here a repeated key replaces the earlier row, unlike in the upgrade table.
        mCasketAdvance[advance.mJob][advance.mPos][advance.mQuality] = advance;
    }

    if (!SettingsLoader::loadTable(table, mLogger, (base + kInvokeFile).c_str())) return false;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 position = table.getInteger(row, 0, 0);
        const Engine::Int32 slot = table.getInteger(row, 1, 0);
        // Keyed by position and casket level, with the slot as the value, to suit the lookup in
        // upgrade. A row of 2, 1, 30 makes the casket at position 2 invoke slot 1 on reaching
        // level 30. Two rows with the same position and level leave only the later slot.
        mCasketInvoke[position][table.getInteger(row, 2, 0)] = slot;
    }

    if (!SettingsLoader::loadTable(table, mLogger, (base + kTrainExtraFile).c_str())) return false;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        Info info;
        info.mLevel = table.getInteger(row, 0, 0);
        info.mExp = table.getInteger(row, 1, 0);
        readValues(table, row, 2, info);
        // The first row for a level wins, and a repeat is dropped without a log entry.
        mTrainExtraInfo.emplace(info.mLevel, info);
    }

    for (const char* file : kTrainFiles) {
        if (!SettingsLoader::loadTable(table, mLogger, (base + file).c_str())) return false;
        for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
            const Engine::Int32 job = table.getInteger(row, 0, 0);
            Info info;
            info.mLevel = table.getInteger(row, 1, 0);
            info.mExp = table.getInteger(row, 2, 0);
            readValues(table, row, 3, info);
            mStrengthenInfo[job][info.mLevel] = info;
            // This map has no job: the first row read for a level sets the experience that
            // strengthenOnce asks of every job, while mStrengthenInfo keeps each job's own figure
            // for getTrainFullExp.
            mLevelUpInfo.emplace(info.mLevel, info.mExp);
        }
    }
    return true;
}

void RoleStrengthen::clearConfig() {
    mStrengthenInfo.clear();
    mTrainExtraInfo.clear();
    mLevelUpInfo.clear();
    mCasketUpgrade.clear();
    mCasketInvoke.clear();
    mCasketAdvance.clear();
}

// Checks only that the files can be reached, not what is in them, and changes no map. It stops at
// the first one missing, so the log names one file at a time.
bool RoleStrengthen::isConfigReady(const char* folder) {
    const std::string base = folder != nullptr ? folder : "";
    const char* const files[] = {kUpgradeFile,   kAdvanceFile,   kInvokeFile,   kTrainExtraFile,
                                 kTrainFiles[0], kTrainFiles[1], kTrainFiles[2]};
    for (const char* file : files) {
        const std::string path = base + file;
        if (!Engine::FileUtils::canAccessPath(path.c_str())) {
            mLogger.error("can not find config %s", path.c_str());
            return false;
        }
    }
    return true;
}

// Copies the row out; when the job or level has none, out is left untouched.
bool RoleStrengthen::getStrengthenInfo(Engine::Int32 job, Engine::Int32 level, Info& out) const {
    auto byJob = mStrengthenInfo.find(job);
    if (byJob == mStrengthenInfo.end()) return false;
    auto row = byJob->second.find(level);
    if (row == byJob->second.end()) return false;
    out = row->second;
    return true;
}

Engine::Int32 RoleStrengthen::getTrainFullExp(Engine::Int32 job, Engine::Int32 level) const {
    Info info;
    return getStrengthenInfo(job, level, info) ? info.mExp : 0;
}

// 0 stands for a level without a row, which strengthenOnce takes as the end of the track.
Engine::Int32 RoleStrengthen::getLevelUpExp(Engine::Int32 level) const {
    auto found = mLevelUpInfo.find(level);
    return found != mLevelUpInfo.end() ? found->second : 0;
}

bool RoleStrengthen::getTrainExtraInfo(Engine::Int32 level, Info& out) const {
    auto found = mTrainExtraInfo.find(level);
    if (found == mTrainExtraInfo.end()) return false;
    out = found->second;
    return true;
}

// A missing job, position or quality gives 0, the same as a row whose column holds 0.
Engine::Int32 RoleStrengthen::getQualityCos(Engine::Int32 job, Engine::Int32 position,
                                            Engine::Int32 quality) const {
    auto byJob = mCasketAdvance.find(job);
    if (byJob == mCasketAdvance.end()) return 0;
    auto byPosition = byJob->second.find(position);
    if (byPosition == byJob->second.end()) return 0;
    auto row = byPosition->second.find(quality);
    return row != byPosition->second.end() ? row->second.mCos : 0;
}

// Tests the arguments and whether the item suits the track, not the levels, which strengthenOnce
// checks itself.
Error RoleStrengthen::canStrengthen(Player* player, Role* role, Item* item,
                                    Engine::Int32 track) const {
    if (player == nullptr || role == nullptr || item == nullptr) return Err_Unknown;
    if (track < 0 || track >= Role::RTA_Count) return Err_Unknown;
    // Relies on the training sub types following one another in track order: track 2 takes only an
    // item of sub type IST_RoleTrain1 + 2.
    if (item->getItemSubType() != Item::IST_RoleTrain1 + track) return Err_Unknown;
    return Err_Ok;
}

// Spends units of one stack until the track rises by at least one level. The result is that of the
// first unit: if that one is refused, nothing is spent.
Error RoleStrengthen::strengthen(Player* player, Role* role, Item* item, Engine::Int32 track) {
    bool gained = false;
    const Error first = strengthenOnce(player, role, item, track, gained);
    if (first != Err_Ok) return first;
    // Repeat with the same stack until a level is gained or the stack is refused. A loop, not
    // a recursion: one request may walk a stack of 65,535 units.
    ItemSet* items = ItemSet::getInstance();
    const Engine::Int32 itemIndex = item->getIndex();
    while (!gained) {
        // The stack may be gone (its last unit spent): its slot no longer holds this item.
        Item* stack = items != nullptr ? items->getItem(itemIndex) : nullptr;
        if (stack != item) break;
        // A refusal here just ends the walk. The units spent before it keep their effect, and the
        // caller still gets Err_Ok.
        if (strengthenOnce(player, role, item, track, gained) != Err_Ok) break;
    }
    return first;
}

// Spends a single unit on the track. gained tells strengthen whether to stop; it is set to false
// at once so that a refusal never leaves an old value in it.
Error RoleStrengthen::strengthenOnce(Player* player, Role* role, Item* item, Engine::Int32 track,
                                     bool& gained) {
    gained = false;
    const Error checked = canStrengthen(player, role, item, track);
    if (checked != Err_Ok) return checked;
    const Engine::Int32 playerLevel = player->getLevel();
    Role::RoleTrainInfo info;
    if (!role->getTrainInfo(track, info)) return Err_Unknown;
    Engine::Int32 level = info.mLevel;
    if (level >= playerLevel) return Err_LevelLimitation;
    // At a multiple of ten the track waits for the others: at 20 it takes nothing while any other
    // track is below 20. Level 0 passes this test, as no track is below it.
    if (level % kTrainStep == 0) {
        for (Engine::Int32 other = 0; other < Role::RTA_Count; ++other) {
            Role::RoleTrainInfo otherInfo;
            if (role->getTrainInfo(other, otherInfo) && otherInfo.mLevel < level)
                return Err_LevelLimitation;
        }
    }
    const Engine::Int32 start = level;
    // Added in 64 bits, because the stored experience and the item's amount could together exceed
    // an Int32.
    Engine::Int64 exp = static_cast<Engine::Int64>(info.mExp) + item->getSpar();
    Engine::Int32 need = getLevelUpExp(level);
    if (need == 0) return Err_Max;
    // Several levels can be gained from one unit. Take level 8 with 350 experience, needs of 100
    // and 120 and a player of level 15: 250 is left at level 9 and 130 at level 10, where the step
    // of ten drops the rest and ends the loop with 0.
    while (true) {
        if (playerLevel <= level) {
            // At the player's level the track stops one short of the next level: with a need of
            // 120, a remainder of 250 is stored as 119. Without a next row it becomes 0.
            if (exp >= need) exp = need > 0 ? need - 1 : 0;
            break;
        }
        // No row for this level means there is nothing left to save toward.
        if (need == 0) {
            exp = 0;
            break;
        }
        if (exp < need) break;
        ++level;
        exp -= need;
        need = getLevelUpExp(level);
        // Inside a step, go back to the top so that the player's level and the new need are tested
        // again.
        if (level % kTrainStep != 0) continue;
        // A new step of ten: the rest is lost; when every track stands at it, the roles
        // advance.
        exp = 0;
        bool allReached = true;
        for (Engine::Int32 other = 0; other < Role::RTA_Count; ++other) {
            Role::RoleTrainInfo otherInfo;
            // The track itself is left out because the role still holds its old level; the new one
            // is stored only after the loop. The others must stand at exactly this level.
            if (other != track && role->getTrainInfo(other, otherInfo) && otherInfo.mLevel != level)
                allReached = false;
        }
        if (allReached) {
            PlayerEvents::raise(MSG_PLAYER_TRAIN_ADVANCE, player, 0);
            player->notifyModified(MAT_TrainAdvance, level, level);
        }
        break;
    }
    Role::RoleTrainInfo stored;
    stored.mLevel = level;
    // The cast loses nothing: the loop ends with exp either at 0 or below need, which is itself an
    // Int32.
    stored.mExp = static_cast<Engine::Int32>(exp);
    (void)role->setTrainInfo(track, stored);
    // One unit goes whether or not a level was gained. It may be the last of the stack, so the
    // item is not touched again here, and strengthen looks it up anew before another round.
    item->changeNum(-1);
    PlayerEvents::raiseWithRole(MSG_PLAYER_TRAIN_ROLE, player, role);
    gained = level != start;
    return Err_Ok;
}

// Raises the casket at position by one level. Materials are checked before money, so a player
// short of both is told about the materials.
Error RoleStrengthen::upgrade(Player* player, Role* role, Engine::Int32 position) {
    if (player == nullptr || role == nullptr) return Err_Unknown;
    const auto& caskets = role->getCasketInfo();
    // Must come before getCasketInfoByPos, whose result is used without a null test.
    if (position < 0 || position >= Role::EP_Count ||
        caskets.count(static_cast<Role::EquipmentPosition>(position)) == 0)
        return Err_Unknown;
    Role::RoleCasketInfo* casket = role->getCasketInfoByPos(position);
    if (casket->mLevel >= player->getLevel()) return Err_LevelLimitation;
    // The row of the current level holds the price of leaving it: going from 29 to 30 is paid by
    // row 29, and a level without a row is the last.
    auto row = mCasketUpgrade.find(casket->mLevel);
    if (row == mCasketUpgrade.end()) return Err_Max;
    if (!hasMaterials(player, row->second.mMaterial)) return Err_NotEnoughMaterial;
    if (player->getMoney() < row->second.mMoney) return Err_NotEnoughMoney;
    if (ItemSet::getInstance() == nullptr) return Err_Unknown;

    const Engine::Int32 spent = spendMaterials(player, row->second.mMaterial);
    player->addMoney(-row->second.mMoney);
    // Logged after the deduction, so the last parameter is the money left.
    log(player, kLogMoneySpent, kMoneyKindCasket, row->second.mMoney, 0, player->getMoney(),
        "upgrade");
    log(player, kLogCasketUpgrade, position, row->second.mMoney, 0, spent, "upgrade");
    casket->mLevel += 1;
    auto slots = mCasketInvoke.find(position);
    if (slots != mCasketInvoke.end()) {
        // Searched with the level just reached, so the increment above has to come first. Most
        // positions and levels may have no row, and then no slot is invoked.
        auto slot = slots->second.find(casket->mLevel);
        if (slot != slots->second.end()) role->invokeStone(position, slot->second);
    }
    role->saveToDB();
    PlayerEvents::raise(MSG_PLAYER_ITEM_UPGRADE, player, casket->mLevel);
    return Err_Ok;
}

// Raises the casket's quality by one, at a price found by job, position and current quality.
// Unlike in upgrade, money is checked before materials, so a player short of both is told about
// the money.
Error RoleStrengthen::advance(Player* player, Role* role, Engine::Int32 position) {
    if (player == nullptr || role == nullptr) return Err_Unknown;
    const auto& caskets = role->getCasketInfo();
    if (position < 0 || position >= Role::EP_Count ||
        caskets.count(static_cast<Role::EquipmentPosition>(position)) == 0)
        return Err_Unknown;
    auto byJob = mCasketAdvance.find(role->getJob());
    if (byJob == mCasketAdvance.end()) return Err_Unknown;
    auto byPosition = byJob->second.find(position);
    if (byPosition == byJob->second.end()) return Err_Unknown;
    Role::RoleCasketInfo* casket = role->getCasketInfoByPos(position);
    auto row = byPosition->second.find(casket->mQuality);
    // A required level of -1 marks a quality that cannot be advanced. It has to be caught here,
    // since -1 would pass the level check below.
    if (row == byPosition->second.end() || row->second.mNeedPlayerLevel == -1) return Err_Max;
    const CasketAdvance& cost = row->second;
    if (cost.mNeedPlayerLevel > player->getLevel()) return Err_LevelLimitation;
    if (cost.mMoney > player->getMoney()) return Err_NotEnoughMoney;
    if (!hasMaterials(player, cost.mMaterial)) return Err_NotEnoughMaterial;
    if (ItemSet::getInstance() == nullptr) return Err_Unknown;

    const Engine::Int32 spent = spendMaterials(player, cost.mMaterial);
    // cost refers to the row itself and not to the casket, so the deduction and logs below still
    // use the price of the old quality.
    casket->mQuality += 1;
    player->addMoney(-cost.mMoney);
    log(player, kLogMoneySpent, kMoneyKindCasket, cost.mMoney, 0, player->getMoney(), "advance");
    // The order of the parameters is the log consumers' contract: material units, then money.
    log(player, kLogCasketAdvance, position, 0, spent, cost.mMoney, "");
    role->saveToDB();
    PlayerEvents::raise(MSG_PLAYER_ITEM_ADVANCE, player, 0);
    return Err_Ok;
}
