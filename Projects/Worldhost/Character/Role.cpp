/*
 * Computes a role's combat attributes and battle point, and resets, fills and saves the role.
 * Arrays hold the base, equipment, stone and science layers, while training is looked up in the
 * tables on each read. getCalculated adds these layers, mCal caches the sum, and getFinal puts the
 * shared part on top. getBattlePoint reruns the layer passes, refills mCal with the train-extra
 * and suit bonuses and weighs the result. The attribute and training setters leave these caches
 * alone, so a change shows after getBattlePoint(true).
 */
#include "Projects/Worldhost/Character/Role.h"

#include <algorithm>
#include <cstring>

#include "Projects/Worldhost/Character/CharacterMath.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/Power.h"
#include "Projects/Worldhost/Character/RoleStrengthen.h"
#include "Projects/Worldhost/Character/RoleTemplate.h"
#include "Projects/Worldhost/Character/SkillSet.h"
#include "Projects/Worldhost/Character/TalentSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/PythonEngine.h"

namespace {

// The training track of each basic attribute: the Critical track also gives Hit, the Dodge
// track AntiCritical and Dodge.
const Engine::Int32 kTrackOfAttribute[Role::MA_Count] = {
    Role::RTA_Life,  Role::RTA_Attack,   Role::RTA_Defence, Role::RTA_Critical,
    Role::RTA_Dodge, Role::RTA_Critical, Role::RTA_Dodge};

// Train-extra level of a role without tracks.
const Engine::Int32 kNoTrackLevel = 151;
const Engine::Int32 kTrainExtraStep = 10;
const Engine::Int32 kPercent = 100;

// Guards the arrays with MA_Count entries, such as mSci and the title ones; isAttribute also lets
// 7 to 10 through, which would run past their end.
bool isBasic(Engine::Int32 index) { return index >= 0 && index < Role::MA_Count; }
bool isAttribute(Engine::Int32 index) { return index >= 0 && index < Role::kAttributeCount; }

}  // namespace

Role::Role() { clear(); }

Role::~Role() = default;

// Run by the constructor too, since the plain members have no initialisers. A field added to the
// class has to be reset here, or a reused pool slot keeps the old value.
void Role::clear() {
    PoolObject::clear();
    setID(-1);
    mLoading = false;
    mHash = 0;
    mName[0] = '\0';
    mJob = J_Unknown;
    mLevel = 0;
    std::fill(std::begin(mCal), std::end(mCal), 0);
    std::fill(std::begin(mBase), std::end(mBase), 0);
    std::fill(std::begin(mItem), std::end(mItem), 0);
    std::fill(std::begin(mStone), std::end(mStone), 0);
    std::fill(std::begin(mSci), std::end(mSci), 0);
    std::fill(std::begin(mTitle), std::end(mTitle), 0);
    std::fill(std::begin(mTitlePPH), std::end(mTitlePPH), 0);
    mEquipLevel = 0;
    mSkillLevel = 0;
    mTalentLevel = 0;
    mBattlePoint = 0;
    mSkill.clear();
    mTalent.clear();
    mSuits.clear();
    mTrainInfo.clear();
    mSharedAttributes.clear();
    for (auto& row : mOtherSharedAttributes) std::fill(std::begin(row), std::end(row), 0);
    std::fill(std::begin(mEquipments), std::end(mEquipments), -1);
    mRoleCasketInfo.clear();
}

void Role::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }

void Role::updateTemplate(const RoleTemplate* roleTemplate) {
    if (roleTemplate == nullptr) return;
    setID(roleTemplate->getID());
    setName(roleTemplate->getName());
    setJob(static_cast<Job>(roleTemplate->getJob()));
    setLevel(roleTemplate->getLevel());
    for (Engine::Int32 i = 0; i < kAttributeCount; ++i)
        setAttribute(i, roleTemplate->getAttribute(i));
}

Engine::Int32 Role::getAttribute(Engine::Int32 index) const {
    return isAttribute(index) ? mBase[index] : 0;
}

void Role::setAttribute(Engine::Int32 index, Engine::Int32 value) {
    if (isAttribute(index)) mBase[index] = clampBounded(value);
}

// The sum is taken in 64 bits, since 2,000,000,000 plus 500,000,000 exceeds an Int32; the clamp
// then brings it back to 2,000,000,000.
void Role::addAttribute(Engine::Int32 index, Engine::Int32 delta) {
    if (isAttribute(index))
        mBase[index] = clampBounded(static_cast<Engine::Int64>(mBase[index]) + delta);
}

// Attributes can share a track and still differ in value: Critical and Hit both use the level of
// track 3 but read their own columns of the row.
Engine::Int32 Role::getTrainValue(Engine::Int32 index) const {
    if (!isBasic(index)) return 0;
    auto track = mTrainInfo.find(kTrackOfAttribute[index]);
    RoleStrengthen* tables = RoleStrengthen::getInstance();
    if (track == mTrainInfo.end() || tables == nullptr) return 0;
    RoleStrengthen::Info info;
    if (!tables->getStrengthenInfo(mJob, track->second.mLevel, info)) return 0;
    return info.value(index);
}

Engine::Int32 Role::getTrainLv(Engine::Int32 index) const {
    if (!isBasic(index)) return 0;
    auto track = mTrainInfo.find(kTrackOfAttribute[index]);
    return track != mTrainInfo.end() ? track->second.mLevel : 0;
}

Engine::Int32 Role::getTrainExp(Engine::Int32 index) const {
    if (!isBasic(index)) return 0;
    auto track = mTrainInfo.find(kTrackOfAttribute[index]);
    return track != mTrainInfo.end() ? track->second.mExp : 0;
}

Engine::Int32 Role::getItemValue(Engine::Int32 index) const {
    return isAttribute(index) ? mItem[index] : 0;
}

Engine::Int32 Role::getStoneValue(Engine::Int32 index) const {
    return isAttribute(index) ? mStone[index] : 0;
}

Engine::Int32 Role::getSciValue(Engine::Int32 index) const {
    return isBasic(index) ? mSci[index] : 0;
}

// For indexes 7 to 10 training and science return 0 and the equipment and stone passes fill
// nothing, which leaves the base value.
Engine::Int32 Role::getCalculated(Engine::Int32 index) const {
    const Engine::Int64 sum = static_cast<Engine::Int64>(getAttribute(index)) +
                              getTrainValue(index) + getItemValue(index) + getStoneValue(index) +
                              getSciValue(index);
    return saturateInt32(sum);
}

// A cached 0 means not computed, so a value that really is 0 is computed again on each call. A
// value filled here lacks the train-extra and suit bonuses, which getBattlePoint adds.
Engine::Int32 Role::getFinal(Engine::Int32 index) {
    if (!isAttribute(index)) return 0;
    if (mCal[index] == 0) mCal[index] = getCalculated(index);
    return saturateInt32(static_cast<Engine::Int64>(mCal[index]) + getShared(index));
}

Engine::Int32 Role::getShared(Engine::Int32 index) const {
    if (!isBasic(index)) return 0;
    Engine::Int64 sum = 0;
    for (Engine::Int32 job = J_Monk; job < J_Count; ++job) {
        if (job != mJob) sum += mOtherSharedAttributes[index][job];
    }
    return saturateInt32(sum);
}

// The final value less the shared part: the cached calculated value itself, so that a
// saturated final value does not lose it.
Engine::Int32 Role::getFinalIgnoreShared(Engine::Int32 index) {
    if (!isAttribute(index)) return 0;
    if (mCal[index] == 0) mCal[index] = getCalculated(index);
    return mCal[index];
}

// Reading stores the missing track, and from then on its level 1 counts in getTrainValue and in
// the lowest level that getBattlePoint looks for.
bool Role::getTrainInfo(Engine::Int32 track, RoleTrainInfo& out) {
    if (track < 0 || track >= RTA_Count) return false;
    auto found = mTrainInfo.find(track);
    if (found == mTrainInfo.end()) {
        RoleTrainInfo fresh;
        fresh.mLevel = 1;
        fresh.mExp = 0;
        found = mTrainInfo.emplace(track, fresh).first;
    }
    out = found->second;
    return true;
}

bool Role::setTrainInfo(Engine::Int32 track, const RoleTrainInfo& info) {
    if (track < 0 || track >= RTA_Count) return false;
    mTrainInfo[track] = info;
    return true;
}

void Role::initTrainInfo() {
    for (Engine::Int32 track = 0; track < RTA_Count; ++track) {
        RoleTrainInfo fresh;
        fresh.mLevel = 1;
        fresh.mExp = 0;
        mTrainInfo[track] = fresh;
    }
}

void Role::calculateItemAttr() {
    std::fill(mItem, mItem + MA_Count, 0);
    RoleStrengthen* tables = RoleStrengthen::getInstance();
    ItemSet* items = ItemSet::getInstance();
    if (tables == nullptr || items == nullptr) return;
    Engine::Int64 sums[MA_Count] = {};
    for (Engine::Int32 p = 0; p < EP_Count; ++p) {
        Item* item = items->getItem(mEquipments[p]);
        auto casket = mRoleCasketInfo.find(static_cast<EquipmentPosition>(p));
        // A worn item counts only with a casket record at its position, since the level and
        // quality are taken from that record.
        if (item == nullptr || casket == mRoleCasketInfo.end()) continue;
        const double q = tables->getQualityCos(mJob, p, casket->second.mQuality);
        for (const auto& entry : item->getItemAttribute()) {
            if (!isBasic(entry.first)) continue;
            const Item::ItemAttribute& value = entry.second;
            // Level 1 adds nothing to the base. With base 200, add 50, level 11, weight 80 and
            // quality 150: 200 + 10 * 0.5 = 205, 80 percent of it is 164, and 150 percent of that
            // is 246. The conversion to an integer happens per item, before the sum.
            const double leveled = value.mBase + (casket->second.mLevel - 1) * (value.mAdd / 100.0);
            const double rolled = value.mWeight * leveled / 100.0;
            const double scaled = q * rolled / 100.0;
            sums[entry.first] += truncateToInt32(scaled);
        }
    }
    for (Engine::Int32 i = 0; i < MA_Count; ++i) mItem[i] = saturateInt32(sums[i]);
}

// Stones count with their plain base value; casket level and quality do not scale them. Closed
// slots are skipped even when they hold an index.
void Role::calculateStoneAttr() {
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr) return;
    Engine::Int64 sums[MA_Count] = {};
    for (const auto& entry : mRoleCasketInfo) {
        for (const RoleStoneInfo& slot : entry.second.mStones) {
            if (!slot.isValid) continue;
            Item* stone = items->getItem(slot.mStoneIndex);
            if (stone == nullptr) continue;
            for (const auto& attribute : stone->getItemAttribute()) {
                if (isBasic(attribute.first)) sums[attribute.first] += attribute.second.mBase;
            }
        }
    }
    for (Engine::Int32 i = 0; i < MA_Count; ++i) mStone[i] = saturateInt32(sums[i]);
}

void Role::calculateSciBuffAttr() {
    std::fill(std::begin(mSci), std::end(mSci), 0);
    PlayerSet* players = PlayerSet::getInstance();
    Player* owner = players != nullptr ? players->getPlayerByUUID(getPlayerUUID()) : nullptr;
    if (owner == nullptr) return;
    // The pass works on the map as it was: values the scripts fill in now count from the
    // next computation on.
    const std::map<Engine::Int32, Engine::Int32> buffs = owner->getScienceBuff();
    if (buffs.empty()) PythonEngine::callGuildScienceBuff(owner);
    Engine::Int64 sums[MA_Count] = {};
    for (const auto& entry : buffs) {
        if (isBasic(entry.first)) sums[entry.first] += entry.second;
    }
    for (Engine::Int32 i = 0; i < MA_Count; ++i) mSci[i] = saturateInt32(sums[i]);
}

void Role::calculateTitleBuffAttr() {
    std::fill(std::begin(mTitle), std::end(mTitle), 0);
    std::fill(std::begin(mTitlePPH), std::end(mTitlePPH), kPercent);
    PlayerSet* players = PlayerSet::getInstance();
    Player* owner = players != nullptr ? players->getPlayerByUUID(getPlayerUUID()) : nullptr;
    if (owner == nullptr) return;
    // The map is read again after the call, so entries the script adds count in this same pass,
    // unlike the science buffs. Percentages stay at 100 for attributes without an entry.
    if (owner->getTitleBuff().empty()) PythonEngine::callTitleBuff(owner);
    for (const auto& entry : owner->getTitleBuff()) {
        if (isBasic(entry.first))
            mTitle[entry.first] =
                saturateInt32(static_cast<Engine::Int64>(mTitle[entry.first]) + entry.second);
    }
    for (const auto& entry : owner->getTitleBuffPPH()) {
        if (isBasic(entry.first)) mTitlePPH[entry.first] = entry.second;
    }
}

Engine::Int32 Role::getTitle(Engine::Int32 index) const {
    return isBasic(index) ? mTitle[index] : 0;
}

Engine::Int32 Role::getTitlePPH(Engine::Int32 index) const {
    return isBasic(index) ? mTitlePPH[index] : 0;
}

// A sum of 0 is recounted on each call. delSkill leaves the cached sum alone, so pass force after
// a removal.
Engine::Int32 Role::getSkillLevelSum(bool force) {
    if (force || mSkillLevel == 0) {
        Engine::Int64 sum = 0;
        for (const auto& entry : mSkill) sum += entry.second;
        mSkillLevel = saturateInt32(sum);
    }
    return mSkillLevel;
}

Engine::Int32 Role::getTalentLevelSum(bool force) {
    if (force || mTalentLevel == 0) {
        Engine::Int64 sum = 0;
        for (const auto& entry : mTalent) {
            // Only the last two digits of the id count: 1203 adds 3. Owned but unequipped talents
            // are included here, while getBattlePoint takes only equipped ones.
            if (entry.second != TS_UnInvoke) sum += entry.first % 100;
        }
        mTalentLevel = saturateInt32(sum);
    }
    return mTalentLevel;
}

// The order matters: the layers feed getCalculated, which fills mCal, suits then raise mCal, and
// the weights read it afterwards. A cached nonzero point returns at once and leaves layers and
// mCal untouched.
Engine::Int32 Role::getBattlePoint(bool force) {
    if (!force && mBattlePoint != 0) return mBattlePoint;
    Engine::Int64 bp = 0;
    calculateItemAttr();
    calculateStoneAttr();
    calculateSciBuffAttr();

    // The train-extra row of the lowest track level, rounded down to a multiple of ten.
    Engine::Int32 lowest = kNoTrackLevel;
    for (const auto& entry : mTrainInfo) lowest = std::min(lowest, entry.second.mLevel);
    // Levels 23, 37 and 41 give 23 / 10 * 10 = 20. A role without tracks starts from 151 and asks
    // for the row of level 150.
    const Engine::Int32 extraLevel = (lowest / kTrainExtraStep) * kTrainExtraStep;
    RoleStrengthen::Info extra;
    RoleStrengthen* tables = RoleStrengthen::getInstance();
    const bool hasExtra = tables != nullptr && tables->getTrainExtraInfo(extraLevel, extra);
    for (Engine::Int32 i = 0; i < kAttributeCount; ++i) {
        // Overwrites mCal instead of adding to it, so bonuses of an earlier run do not pile up.
        Engine::Int64 value = getCalculated(i);
        if (hasExtra && isBasic(i)) value += extra.value(i);
        mCal[i] = saturateInt32(value);
    }

    // Suit bonuses: each row up to the pieces worn; a percentage applies on top of the value
    // already raised by earlier rows.
    if (ItemTemplateSet* catalogue = ItemTemplateSet::getInstance()) {
        for (const auto& suit : mSuits) {
            for (const auto& row : catalogue->getItemSuitInfo(suit.first)) {
                // The break relies on rows in ascending piece count: with 3 pieces worn, a row for
                // 2 counts and a row for 4 ends the loop.
                if (row.first > suit.second) break;
                bp += row.second.mPower;
                const Engine::Int32 a = row.second.mAttrType;
                if (isBasic(a)) {
                    // Two rows of 10 percent on 1000 give 1100 and then 1210. The product is
                    // formed in 64 bits before the division.
                    const Engine::Int64 bonus =
                        static_cast<Engine::Int64>(row.second.mAttrValue) * mCal[a] / kPercent;
                    mCal[a] = saturateInt32(mCal[a] + bonus);
                }
            }
        }
    }

    if (Power* power = Power::getInstance()) {
        // Power numbers the attributes from 1, mCal from 0. The shared part stays out, so what
        // other roles give does not move this point. Each product is divided on its own: 55 at
        // weight 50 adds 27.
        for (Engine::Int32 i = 1; i <= MA_Count; ++i) {
            bp += static_cast<Engine::Int64>(getFinalIgnoreShared(i - 1)) *
                  power->getPowerCos(mJob, i) / kPercent;
        }
    }
    if (SkillSet* skills = SkillSet::getInstance()) {
        for (const auto& entry : mSkill) {
            const Skill* skill = skills->getSkill(entry.first);
            // Skills add level times their factor, without a percentage; a level of -1 or an id
            // with no skill entry is passed over.
            if (entry.second != -1 && skill != nullptr)
                bp += static_cast<Engine::Int64>(entry.second) * skill->getPowerCos();
        }
    }
    if (TalentSet* talents = TalentSet::getInstance()) {
        for (const auto& entry : mTalent) {
            const Talent* talent = talents->getTalent(entry.first);
            if (entry.second == TS_Use && talent != nullptr) bp += talent->getPowerCos();
        }
    }
    mBattlePoint = saturateInt32(bp);
    return mBattlePoint;
}

// During loading the role is only partly rebuilt, and a save would write that unfinished state.
// The save's result is dropped, so callers do not learn of a failure.
void Role::saveToDB() {
    if (mLoading) return;
    if (GameDB* db = GameDB::getInstance()) (void)db->saveRoleOnly(-1, this);
}
