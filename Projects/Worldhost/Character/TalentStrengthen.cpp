/*
 * Loads what talents cost and lets a player's current role gain a talent or replace one by its
 * successor. loadConfig fills three maps keyed by talent id: upgrade rows, item prices and gold
 * prices. invoke and upgrade follow the same path: find the role, find the row, test the payment,
 * charge it, then change the role and write the log. Errors are returned before anything is
 * charged.
 */
#include "Projects/Worldhost/Character/TalentStrengthen.h"

#include <string>

#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/BagCharge.h"
#include "Projects/Worldhost/Character/CostText.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerEvents.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

// Ids with the same quotient belong to one family: 301 and 305 both give 3, while 299 gives 2.
const Engine::Int32 kTalentFamily = 100;
const Engine::Int32 kLogGoldSpent = 18;
const Engine::Int32 kLogTalentInvoke = 36;
const Engine::Int32 kLogTalentUpgrade = 37;
// The gold-money kind of a talent invoke in log type 18.
const Engine::Int32 kGoldKindTalent = 21;
// A material entry: item type, item id, count.
const size_t kMaterialSize = 3;

// Columns of "talent.txt" read for upgrades.
const Engine::Int32 kUpgradeNewIDColumn = 7;
const Engine::Int32 kUpgradeMaterialColumn = 8;

// Null for a null player too, so the role test in invoke and upgrade also covers their later use
// of player.
Role* currentRole(Player* player) {
    RoleSet* roles = RoleSet::getInstance();
    return player != nullptr && roles != nullptr ? roles->getRole(player->getCurRole()) : nullptr;
}

// The meaning of p0 to p3 depends on the log type; the two text fields are the same for each row
// written here.
void log(Player* player, Engine::Int32 type, Engine::Int32 p0, Engine::Int32 p1, Engine::Int32 p2,
         Engine::Int32 p3) {
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(), type,
          p0, p1, p2, p3, "", "NULL");
}

// The material of a cell: the last entry counts; an empty cell gives no item cost. False for
// an entry without exactly three numbers.
bool parseMaterial(const char* cell, TalentStrengthen::Matrial& out) {
    // Each entry overwrites the one before: (1, 200, 5) followed by (1, 201, 3) leaves item 201
    // with count 3. On false, out may already hold an earlier entry, so the loaders drop it.
    for (const std::vector<Engine::Int32>& entry : CostText::parse(cell)) {
        if (entry.size() != kMaterialSize) return false;
        out.mType = static_cast<Item::ItemType>(entry[0]);
        out.mID = entry[1];
        out.mNum = entry[2];
    }
    return true;
}

// A row without material costs nothing in items.
bool hasCost(const TalentStrengthen::Matrial& material) { return material.mNum > 0; }

bool canPay(Player* player, const TalentStrengthen::Matrial& material) {
    // Comes first because a material from an empty cell still has type IMT_Unknown and id 0, which
    // are not meant for a bag lookup.
    if (!hasCost(material)) return true;
    return player->hasItemByType(material.mType, material.mID) &&
           player->getItemNum(material.mType, material.mID) >= material.mNum;
}

// Does not test the bag itself; callers run canPay first.
void pay(Player* player, const TalentStrengthen::Matrial& material) {
    if (hasCost(material)) chargeBagItem(player, material.mType, material.mID, material.mNum);
}

}  // namespace

TalentStrengthen* TalentStrengthen::mInstance = nullptr;

TalentStrengthen::TalentStrengthen() : mLogger("TalentStrengthen") { mInstance = this; }

TalentStrengthen::~TalentStrengthen() {
    clear();
    if (mInstance == this) mInstance = nullptr;
}

TalentStrengthen* TalentStrengthen::getInstance() { return mInstance; }

// A null directory counts as an empty prefix. Upgrades are read first, in their own scope, then
// the invoke prices.
bool TalentStrengthen::loadConfig(const char* directory) {
    const std::string base = directory != nullptr ? directory : "";
    {
        Engine::TabFile table;
        if (!SettingsLoader::loadTable(table, mLogger, (base + "talent.txt").c_str())) return false;
        std::unordered_map<Engine::Int32, UpgradeInfo> loaded;
        for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
            UpgradeInfo info;
            info.mID = table.getInteger(row, 0, 0);
            info.mNewID = table.getInteger(row, kUpgradeNewIDColumn, 0);
            if (!parseMaterial(table.getString(row, kUpgradeMaterialColumn, ""), info.mMaterial)) {
                mLogger.error(
                    "Load Talent upgrade info failed because of mMaterial [%d] parse fail.",
                    info.mID);
                return false;
            }
            // A talent without a successor gets no row, which upgrade reports as Err_Max. The test
            // follows the parse, so a malformed material fails the load even on such a row,
            // whereas a repeated id is noticed only among rows that have a successor.
            if (info.mNewID == 0) continue;
            if (loaded.count(info.mID) != 0) {
                mLogger.error("Load Talent advance info failed because of key [%d] repeated.",
                              info.mID);
                return false;
            }
            loaded[info.mID] = info;
        }
        // Reached only when each row was accepted; until then the previous upgrade table stays in
        // use.
        mUpgradeInfo.swap(loaded);
    }
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, (base + "talentinvoke.txt").c_str()))
        return false;
    std::unordered_map<Engine::Int32, Matrial> loaded;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 id = table.getInteger(row, 0, 0);
        Matrial material;
        if (!parseMaterial(table.getString(row, 2, ""), material)) {
            mLogger.error("Load Talent invoke info failed because of mMaterial [%d] parse fail.",
                          id);
            return false;
        }
        if (loaded.count(id) != 0) {
            mLogger.error("Load Talent invoke info failed because of key [%d] repeated.", id);
            return false;
        }
        loaded[id] = material;
        mInvokeGoldInfo[id] = table.getInteger(row, 3, 0);
    }
    mInvokeInfo.swap(loaded);
    return true;
}

void TalentStrengthen::clearConfig() { mUpgradeInfo.clear(); }

void TalentStrengthen::clear() {
    mInvokeInfo.clear();
    mInvokeGoldInfo.clear();
    mUpgradeInfo.clear();
}

// The pointer leads into the table, so it must not be kept across loadConfig, clearConfig or
// clear.
const TalentStrengthen::UpgradeInfo* TalentStrengthen::getUpgradeInfo(
    Engine::Int32 talentID) const {
    auto found = mUpgradeInfo.find(talentID);
    return found != mUpgradeInfo.end() ? &found->second : nullptr;
}

Error TalentStrengthen::invoke(Player* player, Engine::Int32 talentID, Engine::Int32 payType) {
    Role* role = currentRole(player);
    if (role == nullptr) return Err_Unknown;
    for (const auto& owned : role->getAllTalent()) {
        // One talent per family: a role that owns 301 cannot invoke 305, whichever payment is
        // chosen.
        if (owned.first / kTalentFamily == talentID / kTalentFamily) return Err_Repetition;
    }
    // Item and gold prices come from separate maps, and each branch tests, charges, logs and then
    // adds the talent as unused.
    if (payType == PT_Item) {
        auto row = mInvokeInfo.find(talentID);
        if (row == mInvokeInfo.end()) return Err_NotExist;
        if (!canPay(player, row->second)) return Err_NotEnoughMaterial;
        pay(player, row->second);
        log(player, kLogTalentInvoke, talentID, row->second.mID, 0, 0);
        role->addTalent(talentID, Role::TS_UnUse);
        return Err_Ok;
    }
    if (payType == PT_GoldMoney) {
        auto row = mInvokeGoldInfo.find(talentID);
        if (row == mInvokeGoldInfo.end()) return Err_NotExist;
        if (player->getGoldMoney() < row->second) return Err_NotEnoughGoldMoney;
        player->addGoldMoney(-row->second);
        // Written after the charge so that the last value is the remaining balance: with 500 gold
        // and a price of 120, the row carries 120 and 380.
        log(player, kLogGoldSpent, kGoldKindTalent, row->second, 0, player->getGoldMoney());
        log(player, kLogTalentInvoke, talentID, row->second, 0, 0);
        role->addTalent(talentID, Role::TS_UnUse);
        return Err_Ok;
    }
    // A payType that is neither of the two kinds ends here with nothing charged.
    return Err_Unknown;
}

Error TalentStrengthen::upgrade(Player* player, Engine::Int32& talentID) {
    Role* role = currentRole(player);
    if (role == nullptr || !role->hasTalent(talentID)) return Err_Unknown;
    auto row = mUpgradeInfo.find(talentID);
    // No row means no successor in the table; an id the file never listed gives the same answer.
    if (row == mUpgradeInfo.end()) return Err_Max;
    if (!canPay(player, row->second.mMaterial)) return Err_NotEnoughMaterial;
    pay(player, row->second.mMaterial);
    // talentID is the caller's variable and is overwritten next, while updateTalent and the log
    // still need the id it held.
    const Engine::Int32 oldID = talentID;
    talentID = row->second.mNewID;
    role->updateTalent(oldID, talentID);
    log(player, kLogTalentUpgrade, talentID, row->second.mMaterial.mID, oldID, talentID);
    // Raised after the role has been updated, with the successor's id as its argument.
    PlayerEvents::raise(MSG_PLAYER_TALENT_UPGRADE, player, talentID);
    return Err_Ok;
}
