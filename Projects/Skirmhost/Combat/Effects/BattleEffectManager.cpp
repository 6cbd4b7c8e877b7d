/*
 * Turns the effect table into one shared object per effect id and hands these out by id.
 * loadConfig reads each row into a Desc and a parameter map, createEffect picks the kind and
 * starts it up, and the finished map then replaces the old one. Objects in the map leave it
 * through retire, because some kinds listen on the event bus and must be taken off before they are
 * destroyed.
 */
#include "Projects/Skirmhost/Combat/Effects/BattleEffectManager.h"

#include "Engine/TabFile.h"
#include "Projects/Skirmhost/Combat/BattleEventHandler.h"
#include "Projects/Skirmhost/Combat/BattleEventSystem.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectAddHP.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectAtkApplyDebuff.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectAtkDrainAttr.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectAtkDrainHP.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectAtkGenObj.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectAttrChange.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectDOT.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectDmgAbsorb.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectGenObj.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectHitApplyEfx.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectHold.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectModFlag.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectSkillModAttr.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectStun.h"

using Engine::Int32;

BattleEffectManager* BattleEffectManager::mInstance = nullptr;

namespace {
// Column positions within a table row. 8 and 9 are not read, so the numbers after them must keep
// their gap.
enum Column {
    kColID = 0,
    kColClass = 1,
    kColName = 2,
    kColBuffType = 3,
    kColTag = 4,
    kColVfx = 5,
    kColOverrideID = 6,
    kColOverridePriority = 7,
    kColNextLevelEffectID = 10,
    kColBaseLevelEffectID = 11,
    kColPromoteReqSameSource = 12,
    kColParams = 13,
};
}  // namespace

// The manager built last becomes the instance.
BattleEffectManager::BattleEffectManager() : mLogger("BattleEffectManager") { mInstance = this; }

BattleEffectManager::~BattleEffectManager() {
    clearConfig();
    // If a later manager has taken over as the instance, destroying this one must not clear its
    // pointer.
    if (mInstance == this) mInstance = nullptr;
}

// Startup runs before the object is returned, and some kinds join the event bus there. A caller
// that drops such an object must first take it off the bus, as retire does.
std::unique_ptr<BattleEffect> BattleEffectManager::createEffect(const BattleEffect::Desc& desc,
                                                                const BattleParams::Map& params) {
    std::unique_ptr<BattleEffect> effect;
    switch (desc.mClass) {
        case EC_DOT:
            effect = std::make_unique<BattleEffectDOT>();
            break;
        case EC_AttrChange:
            effect = std::make_unique<BattleEffectAttrChange>();
            break;
        case EC_ModFlag:
            effect = std::make_unique<BattleEffectModFlag>();
            break;
        case EC_Hold:
            effect = std::make_unique<BattleEffectHold>();
            break;
        case EC_Stun:
            effect = std::make_unique<BattleEffectStun>();
            break;
        case EC_HitApplyEfx:
            effect = std::make_unique<BattleEffectHitApplyEfx>();
            break;
        case EC_SkillModAttr:
            effect = std::make_unique<BattleEffectSkillModAttr>();
            break;
        case EC_AddHP:
            effect = std::make_unique<BattleEffectAddHP>();
            break;
        case EC_AtkApplyDebuff:
            effect = std::make_unique<BattleEffectAtkApplyDebuff>();
            break;
        case EC_AtkGenObj:
            effect = std::make_unique<BattleEffectAtkGenObj>();
            break;
        case EC_GenObj:
            effect = std::make_unique<BattleEffectGenObj>();
            break;
        case EC_AtkDrainHP:
            effect = std::make_unique<BattleEffectAtkDrainHP>();
            break;
        case EC_AtkDrainAttr:
            effect = std::make_unique<BattleEffectAtkDrainAttr>();
            break;
        case EC_DmgAbsorb:
            effect = std::make_unique<BattleEffectDmgAbsorb>();
            break;
        default:
            return nullptr;
    }
    effect->startup(desc, params);
    return effect;
}

void BattleEffectManager::retire(std::unique_ptr<BattleEffect>& effect) {
    BattleEventSystem* bus = BattleEventSystem::getInstance();
    // BattleEffect and BattleEventHandler are unrelated bases, so only a run-time cast can find
    // the listener side. It gives null for kinds without one, such as BattleEffectDOT, and these
    // are simply destroyed.
    BattleEventHandler* listener = dynamic_cast<BattleEventHandler*>(effect.get());
    if (bus != nullptr && listener != nullptr) bus->unregisterHandler(listener);
    effect.reset();
}

bool BattleEffectManager::loadConfig(const std::string& path) {
    Engine::TabFile table;
    if (!table.load(path.c_str())) {
        mLogger.error("Load %s failed.", path.c_str());
        return false;
    }
    // Filled apart from mEffects, so getEffect keeps answering from the old table until every row
    // has been read.
    std::map<Int32, std::unique_ptr<BattleEffect>> effects;
    for (Int32 row = 0; row < table.rowNum(); ++row) {
        BattleEffect::Desc desc;
        desc.mID = table.getInteger(row, kColID, -1);
        // Negative ids, including the -1 fallback, skip the row; 0 is a valid id.
        if (desc.mID < 0) continue;
        desc.mClass = table.getInteger(row, kColClass, 0);
        desc.mName = table.getString(row, kColName, "");
        desc.mBuffType = table.getInteger(row, kColBuffType, 0);
        desc.mTag = table.getString(row, kColTag, "");
        desc.mVfx = table.getInteger(row, kColVfx, 0);
        desc.mOverrideID = table.getInteger(row, kColOverrideID, 0);
        desc.mOverridePriority = table.getInteger(row, kColOverridePriority, 0);
        desc.mNextLevelEffectID = table.getInteger(row, kColNextLevelEffectID, 0);
        desc.mBaseLevelEffectID = table.getInteger(row, kColBaseLevelEffectID, 0);
        desc.mPromoteReqSameSource = table.getInteger(row, kColPromoteReqSameSource, 0) != 0;
        BattleParams::Map params;
        BattleParams::parseEffectParams(table.getString(row, kColParams, ""), params);
        std::unique_ptr<BattleEffect> effect = createEffect(desc, params);
        // This must come before effects[desc.mID], which would create an empty entry that hasID
        // and size would count. It also means that a row of unknown class leaves an earlier row
        // with the same id in place.
        if (effect == nullptr) continue;
        std::unique_ptr<BattleEffect>& slot = effects[desc.mID];
        // Left on the bus, the earlier row would answer every event a second time.
        if (slot != nullptr) retire(slot);
        slot = std::move(effect);
    }
    // The old objects must be retired before the swap: the local map would destroy them on return
    // without taking the listeners off the bus. Pointers obtained from getEffect before this point
    // are dead afterwards.
    clearConfig();
    mEffects.swap(effects);
    return true;
}

void BattleEffectManager::clearConfig() {
    // Each entry holds null after retire, until the clear below drops it.
    for (auto& entry : mEffects) retire(entry.second);
    mEffects.clear();
}

// The table keeps ownership; the pointer holds until clearConfig, the next successful loadConfig
// or the manager's end.
BattleEffect* BattleEffectManager::getEffect(Int32 effectID) const {
    auto it = mEffects.find(effectID);
    return it == mEffects.end() ? nullptr : it->second.get();
}
