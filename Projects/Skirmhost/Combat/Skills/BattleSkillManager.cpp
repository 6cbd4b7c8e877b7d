/*
 * Loads the skill table into one Desc per id plus a factory for each known class, hands out and
 * takes back running skills, and turns hits into damage. loadConfig builds both maps on the side
 * and swaps them in together, so a factory has a Desc under the same id. createSkill joins the
 * two: the factory supplies a configured skill, and the Desc is then attached. Hits come in
 * through applyDamage, which picks the damage rule from the row and raises the event that follows.
 */
#include "Projects/Skirmhost/Combat/Skills/BattleSkillManager.h"

#include "Engine/TabFile.h"
#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/BattleAttrContainer.h"
#include "Projects/Skirmhost/Combat/BattleEventSystem.h"
#include "Projects/Skirmhost/Combat/BattleParams.h"
#include "Projects/Skirmhost/Combat/ICombatGame.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillAttack.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillGenObject.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillGenObjectAnim.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillGenObjectOnFoe.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillRoll.h"
#include "Projects/Skirmhost/Map/SaturatingCast.h"

using Engine::Int32;

// Set by the constructor, so the manager built last is the one getInstance returns; null before
// the first and after that one is destroyed.
BattleSkillManager* BattleSkillManager::mInstance = nullptr;

namespace {

// Column positions in the table, which must match its layout. Columns 4 and 5 are not read.
enum Column {
    kColID = 0,
    kColClass = 1,
    kColTag = 2,
    kColLevel = 3,
    kColTargetType = 6,
    kColChannelSec = 7,
    kColAnimID = 8,
    kColAnimRepeat = 9,
    kColCastOperaFlag = 10,
    kColCastSpeedFactor = 11,
    kColCastRange = 12,
    kColHostile = 13,
    kColCooldownID = 14,
    kColCooldownSec = 15,
    kColOffsetCam = 16,
    kColDamageType = 17,
    kColDamagePercent = 18,
    kColDamageExtra = 19,
    kColCostMana = 20,
    kColCostEndure = 21,
    kColStateFlag = 22,
    kColPriority = 23,
    kColContinueType = 24,
    kColVfxChannel = 25,
    kColSfxBegin = 26,
    kColSfxEnd = 27,
    kColSfxChannel = 28,
    kColWorldsID = 29,
    kColPassiveSkill = 30,
    kColParams = 31,
};

// Default for the id column, so a row without an id is skipped, as is one that holds -1.
constexpr Int32 kNoID = -1;
// The table gives damage in percent: 120 becomes a factor of 1.2.
constexpr float kPercent = 0.01f;

}  // namespace

BattleSkillManager::BattleSkillManager() : mLogger("BattleSkillManager") { mInstance = this; }

BattleSkillManager::~BattleSkillManager() {
    // Destroys the factories and the skills parked in them. Skills still handed out are not owned
    // here.
    clearConfig();
    // A newer manager may have taken over the pointer, and must keep it.
    if (mInstance == this) mInstance = nullptr;
}

std::unique_ptr<BattleSkillFactory> BattleSkillManager::makeFactory(Int32 skillClass) {
    switch (skillClass) {
        case SC_Attack:
            return std::make_unique<BattleSkillAttackFactory>();
        case SC_Roll:
            return std::make_unique<BattleSkillRollFactory>();
        case SC_GenObjectOnFoe:
            return std::make_unique<BattleSkillGenObjectOnFoeFactory>();
        case SC_GenObject:
            return std::make_unique<BattleSkillGenObjectFactory>();
        case SC_GenObjectAnim:
            return std::make_unique<BattleSkillGenObjectAnimFactory>();
        default:
            // A row of another class stays in the table without a factory: getSkill finds it and
            // applyDamage can use it, but createSkill returns null.
            return nullptr;
    }
}

bool BattleSkillManager::loadConfig(const std::string& path) {
    Engine::TabFile table;
    if (!table.load(path.c_str())) {
        mLogger.error("Load %s failed.", path.c_str());
        return false;
    }
    // Rows are gathered in local maps, so the current table stays in use until the new one is
    // complete.
    std::map<Int32, BattleSkill::Desc> skills;
    std::map<Int32, std::unique_ptr<BattleSkillFactory>> factories;
    for (Int32 row = 0; row < table.rowNum(); ++row) {
        const Int32 id = table.getInteger(row, kColID, kNoID);
        if (id == kNoID) continue;
        // Returns the earlier entry when the id repeats, which is what lets parameters add up. If
        // the first row has "range1" and the second "dash", the factory made for the second sees
        // both.
        BattleSkill::Desc& d = skills[id];
        d.mID = id;
        d.mClass = table.getInteger(row, kColClass, 0);
        d.mTag = table.getString(row, kColTag, "");
        d.mLevel = table.getInteger(row, kColLevel, 0);
        d.mTargetType = table.getInteger(row, kColTargetType, 0);
        d.mChannelSec = table.getFloat(row, kColChannelSec, 0.0f);
        d.mAnimID = table.getInteger(row, kColAnimID, 0);
        d.mAnimRepeat = table.getInteger(row, kColAnimRepeat, 0);
        d.mCastOperaFlag = table.getInteger(row, kColCastOperaFlag, 0);
        d.mCastSpeedFactor = table.getInteger(row, kColCastSpeedFactor, 0);
        d.mCastRange = table.getInteger(row, kColCastRange, 0);
        d.mHostile = table.getInteger(row, kColHostile, 0) == 1;
        d.mCooldownID = table.getInteger(row, kColCooldownID, 0);
        d.mCooldownSec = table.getInteger(row, kColCooldownSec, 0);
        d.mOffsetCam = truncateToInt32(table.getFloat(row, kColOffsetCam, 0.0f));
        d.mDamageType = table.getInteger(row, kColDamageType, 0);
        d.mDamagePercent = table.getFloat(row, kColDamagePercent, 0.0f) * kPercent;
        d.mDamageExtra = table.getInteger(row, kColDamageExtra, 0);
        d.mCostMana = table.getInteger(row, kColCostMana, 0);
        d.mCostEndure = table.getInteger(row, kColCostEndure, 0);
        d.mStateFlag = table.getInteger(row, kColStateFlag, 0);
        d.mPriority = table.getInteger(row, kColPriority, 0);
        d.mContinueType = table.getInteger(row, kColContinueType, 0);
        d.mVfxChannel = table.getInteger(row, kColVfxChannel, 0);
        d.mSfxBegin = table.getInteger(row, kColSfxBegin, 0);
        d.mSfxEnd = table.getInteger(row, kColSfxEnd, 0);
        d.mSfxChannel = table.getInteger(row, kColSfxChannel, 0);
        d.mWorldsID = table.getInteger(row, kColWorldsID, 0);
        d.mPassiveSkill = table.getInteger(row, kColPassiveSkill, 0) > 0;
        BattleParams::parseSkillParams(table.getString(row, kColParams, ""), d.mParams);
        std::unique_ptr<BattleSkillFactory> factory = makeFactory(d.mClass);
        if (factory != nullptr) {
            // The factory reads mParams and, for attacks, mAnimRepeat, so it can start only once
            // the columns and parameters are filled in.
            factory->startup(d);
            factories[id] = std::move(factory);
        } else {
            // A repeated id may change to a class without a factory; the factory made for the
            // earlier row must then go, or it would create skills of the old class.
            factories.erase(id);
        }
    }
    // From here on, pointers obtained earlier from getSkill or getFactory are dead, including the
    // Desc given to skills that are still running.
    clearConfig();
    mSkills.swap(skills);
    mFactories.swap(factories);
    return true;
}

void BattleSkillManager::clearConfig() {
    mFactories.clear();
    mSkills.clear();
}

const BattleSkill::Desc* BattleSkillManager::getSkill(Int32 skillID) const {
    auto it = mSkills.find(skillID);
    // Points into the map, whose nodes do not move, so it stays valid until clearConfig or a
    // successful loadConfig.
    return it == mSkills.end() ? nullptr : &it->second;
}

BattleSkillFactory* BattleSkillManager::getFactory(Int32 skillID) const {
    auto it = mFactories.find(skillID);
    return it == mFactories.end() ? nullptr : it->second.get();
}

BattleSkill* BattleSkillManager::createSkill(Int32 skillID, const Vector2& target) {
    const BattleSkill::Desc* desc = getSkill(skillID);
    BattleSkillFactory* factory = getFactory(skillID);
    if (desc == nullptr || factory == nullptr) return nullptr;
    // The factory has already run startup with its settings, on a parked skill as well as on a new
    // one. The caller holds a plain pointer and gives it back through releaseSkill.
    BattleSkill* skill = factory->createSkill();
    if (skill == nullptr) return nullptr;
    skill->setDesc(desc);
    skill->initialize();
    skill->setTarget(target);
    return skill;
}

void BattleSkillManager::releaseSkill(BattleSkill* skill) {
    if (skill == nullptr) return;
    // The lookup uses the current table. After a reload the id may belong to another class, and
    // the skill is then parked with a factory of a different kind; parkedOrNew deletes such a
    // skill when it comes up and makes a new one.
    BattleSkillFactory* factory = getFactory(skill->getID());
    if (factory != nullptr) {
        factory->releaseSkill(skill);
    } else {
        delete skill;
    }
}

Int32 BattleSkillManager::applyDamage(Int32 skillID, Int32 skillLevel, Int32 casterIndex,
                                      const BattleAttrContainer& casterAttrs, Actor* target,
                                      float mul, Int32 maxValue) {
    if (target == nullptr) return 0;
    const BattleSkill::Desc* desc = getSkill(skillID);
    if (desc == nullptr) {
        mLogger.log("Skill %d not found.", skillID);
        return 0;
    }
    Int32 damage = 0;
    switch (desc->mDamageType) {
        case BattleSkill::DT_CommonAttack:
            // The common-attack rule takes neither mul nor maxValue, so scaling and caps act on
            // skill damage only.
            damage = applyCommonAttackDamage(desc, skillLevel, casterIndex, casterAttrs, target);
            break;
        case BattleSkill::DT_SkillPhysics:
            damage =
                applySkillDamage(desc, skillLevel, casterIndex, casterAttrs, target, mul, maxValue);
            break;
        default:
            // An unknown type is logged and deals nothing, and without damage no event follows.
            mLogger.log("Unknown damage type %d for skill %d", desc->mDamageType, skillID);
            break;
    }
    BattleEventSystem* bus = BattleEventSystem::getInstance();
    // Raised after the rule has called onHit, so listeners see the target already hit. A missed
    // common attack returns 0 and raises nothing here.
    if (damage > 0 && bus != nullptr) {
        bus->onSkillDamageActor(target, skillID, skillLevel, casterIndex);
    }
    return damage;
}

Int32 BattleSkillManager::applySkillDamage(const BattleSkill::Desc* desc, Int32 skillLevel,
                                           Int32 casterIndex,
                                           const BattleAttrContainer& casterAttrs, Actor* target,
                                           float mul, Int32 maxValue) {
    // Multiplied in 64 bits because the product can leave the 32-bit range: an extra of 1000000 at
    // level 3000 is 3000000000, above the limit of 2147483647, and is clamped instead of
    // overflowing.
    const Int32 extra = clampToInt32(static_cast<std::int64_t>(desc->mDamageExtra) * skillLevel);
    bool critical = false;
    Int32 damage = casterAttrs.computeSkillPhyDamage(target->getAttrContainer(),
                                                     desc->mDamagePercent, extra, critical);
    // Scaling comes before the cap, so maxValue limits the final figure: 205 times 1.5 is 307.5,
    // cut to 307, and a cap of 300 then gives 300.
    damage = truncateToInt32(static_cast<float>(damage) * mul);
    if (maxValue > 0 && damage > maxValue) damage = maxValue;
    // There is no miss on this path, and a hit deals at least 1 even with a mul of 0. A cap is
    // itself at least 1 when it applies, so this cannot lift damage above it.
    if (damage < 1) damage = 1;
    target->onHit(damage, casterIndex, desc->mID, critical);
    // This is the damage handed to onHit; what the target does with it is not reflected in the
    // result.
    return damage;
}

Int32 BattleSkillManager::applyCommonAttackDamage(const BattleSkill::Desc* desc, Int32,
                                                  Int32 casterIndex,
                                                  const BattleAttrContainer& casterAttrs,
                                                  Actor* target) {
    ICombatGame* game = target->getGame();
    // The attacker may no longer be found, and the hit still goes on, since the damage comes from
    // casterAttrs. The events below then carry a null attacker.
    Actor* attacker = game != nullptr ? game->getActor(casterIndex) : nullptr;
    // A miss is settled before any damage is computed: the game is told, with -1 standing in for a
    // missing attacker's player index, and onHit is not called.
    if (!casterAttrs.checkCanHit(target->getAttrContainer())) {
        if (game != nullptr) {
            game->notifyDefenseState(attacker != nullptr ? attacker->getPlayerIndex() : -1,
                                     target->getPlayerIndex(), Actor::DS_Miss);
        }
        return 0;
    }
    bool critical = false;
    const Int32 damage =
        casterAttrs.computeCommonAttackDamage(target->getAttrContainer(), critical);
    // Unlike skill damage, this has no minimum of 1: a result of 0 is still passed to onHit and to
    // the common-attack event, though applyDamage raises no skill event for it.
    target->onHit(damage, casterIndex, desc->mID, critical);
    BattleEventSystem* bus = BattleEventSystem::getInstance();
    if (bus != nullptr) {
        bus->onHitByCommonAttack(attacker, target, damage, 0, critical, false);
        // A critical hit raises both events, the general one first.
        if (critical) bus->onHitCritical(attacker, target, damage);
    }
    return damage;
}
