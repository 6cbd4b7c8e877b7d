// A role's equipment, caskets with their stone slots, skills and talents, and the texts in
// which they are stored.

#include <cstdio>
#include <cstring>
#include <string>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Tools.h"

namespace {

// A casket holds at most this many weapon-only stones.
const Engine::Int32 kMaxWeaponOnlyStones = 2;
// Skill family = id / kSkillFamily.
const Engine::Int32 kSkillFamily = 10;
// Operation log of a stone taken out.
const Engine::Int32 kLogStoneRemoved = 51;

// Role levels above which a role gets one more talent slot (2 slots from level 1).
const Engine::Int32 kTalentSlotLevels[] = {29, 39, 49};
const Engine::Int32 kFirstTalentSlots = 2;

// Default skills and talent of jobs 1..3 (index job - 1).
const Engine::Int32 kDefaultSkills[3][Role::kMaxSkills] = {{101011, 101021, 101031, 101041},
                                                           {102011, 102021, 102031, 102041},
                                                           {103011, 103021, 103031, 103041}};
const Engine::Int32 kDefaultTalents[3] = {2010101, 2020101, 2030101};

// Guards both the mEquipments index and the cast to EquipmentPosition, so methods taking a raw
// number test it before touching either.
bool isPosition(Engine::Int32 position) { return position >= 0 && position < Role::EP_Count; }
bool isSlot(Engine::Int32 slot) { return slot >= 0 && slot < Role::kStoneSlots; }

// The role keeps only its owner's UUID, so the owner is looked up again on each call. Callers
// treat null as a refusal and leave the role unchanged.
Player* findOwner(const Role& role) {
    PlayerSet* players = PlayerSet::getInstance();
    return players != nullptr ? players->getPlayerByUUID(role.getPlayerUUID()) : nullptr;
}

bool ownedBy(const Item* item, const Role& role) {
    return std::strncmp(item->getPlayerUUID(), role.getPlayerUUID(), Role::kUUIDSize) == 0;
}

}  // namespace

// Covers worn items and stones alike: a stone subtype listed here belongs to one position, while
// any other stone falls to EP_Unknown, which setStone reads as fitting every casket.
Role::EquipmentPosition Role::getItemPosition(Item::ItemSubType subType) {
    switch (subType) {
        case Item::IST_HandWeapon:
        case Item::IST_HandsWeapon:
        case Item::IST_LongWeapon:
        case Item::IST_Stone_Weapon:
        case Item::IST_Stone_Weapononly:
            return EP_Weapon;
        case Item::IST_Clothes:
        case Item::IST_Stone_Clothesonly:
            return EP_Clothes;
        case Item::IST_Pants:
            return EP_Pants;
        case Item::IST_Shoe:
            return EP_Shoe;
        case Item::IST_Cuff:
            return EP_Cuff;
        case Item::IST_Belt:
            return EP_Belt;
        case Item::IST_Jewellery:
        case Item::IST_Stone_Jewelleryonly:
            return EP_Jewellery;
        case Item::IST_Wrap:
            return EP_Wrap;
        default:
            return EP_Unknown;
    }
}

// The slot stores an item index, not a pointer, so the item is resolved through ItemSet each time.
Item* Role::getEquipment(Engine::Int32 position) const {
    ItemSet* items = ItemSet::getInstance();
    if (!isPosition(position) || items == nullptr) return nullptr;
    return items->getItem(mEquipments[position]);
}

// The result -1 stands both for an invalid position and for a slot emptied by removeEquipment.
Engine::Int32 Role::getEquipmentIndex(Engine::Int32 position) const {
    return isPosition(position) ? mEquipments[position] : -1;
}

// Keeps mSuits free of entries without pieces. A suit at 2 pieces goes to 1 with delta -1, and the
// next -1 erases it. Items with suit ID 0 are not counted.
void Role::countSuit(Engine::Int32 suitID, Engine::Int32 delta) {
    if (suitID == 0) return;
    const Engine::Int32 pieces = mSuits[suitID] + delta;
    if (pieces <= 0) {
        mSuits.erase(suitID);
    } else {
        mSuits[suitID] = pieces;
    }
}

// Every check on the item comes before the owner is told, so a failed check leaves role, item and
// owner as they were.
Error Role::setEquipment(Item* item) {
    if (item == nullptr ||
        (item->getItemType() != Item::IMT_Weapon && item->getItemType() != Item::IMT_Armor))
        return Err_Unknown;
    // An item being loaded is let through whatever its status; otherwise it must come from the
    // bag, which keeps a worn item from being equipped twice.
    if (!item->isLoading() && item->getStatus() != Item::S_InBag) return Err_Unknown;
    const EquipmentPosition position = getItemPosition(item->getItemSubType());
    ItemSet* items = ItemSet::getInstance();
    if (!isPosition(position) || items == nullptr || !ownedBy(item, *this)) return Err_Unknown;
    if (item->getLevelLimitation() > mLevel) return Err_LevelLimitation;
    if (item->getJobLimitation() != 0 && item->getJobLimitation() != mJob) return Err_JobLimitation;
    Player* owner = findOwner(*this);
    if (owner == nullptr || !owner->notifyRoleEquipped(this, item)) return Err_Unknown;

    // The old item has to be fetched while the slot still holds its index.
    Item* old = items->getItem(mEquipments[position]);
    if (old != nullptr) {
        // The old item is detached before the owner is asked, so the owner sees it with bag
        // status; a refusal must therefore attach it again.
        notifyRemoveItem(old);
        if (!owner->notifyRoleUnequipped(this, old)) {
            // Undo: the new item back into the bag, the old one worn again.
            (void)owner->addItem(item->getIndex(), nullptr, true);
            // The slot index and the suit counts are still untouched here, so only the old item's
            // role and status need restoring.
            notifyEquipItem(old, Item::S_InRole);
            return Err_Unknown;
        }
        countSuit(old->getSuitID(), -1);
    }
    // By now the old piece has left its suit count. Swapping two pieces of a suit at 3 takes the
    // count to 2 and back to 3.
    notifyEquipItem(item, Item::S_InRole);
    mEquipments[position] = item->getIndex();
    item->setPosition(position);
    // Saved last, once role, status and position are set, so that the stored item carries the
    // three together.
    item->saveToDB();
    countSuit(item->getSuitID(), 1);
    return Err_Ok;
}

// Returns false for an empty slot, a missing owner or an owner's refusal; in each case the slot
// and the suit count stay as they were.
bool Role::removeEquipment(Engine::Int32 position) {
    ItemSet* items = ItemSet::getInstance();
    if (!isPosition(position) || items == nullptr) return false;
    Item* item = items->getItem(mEquipments[position]);
    Player* owner = findOwner(*this);
    if (item == nullptr || owner == nullptr) return false;
    notifyRemoveItem(item);
    if (!owner->notifyRoleUnequipped(this, item)) {
        notifyEquipItem(item, Item::S_InRole);
        return false;
    }
    // Cleared only after the owner has agreed; the item pointer is still needed below for its suit
    // ID.
    mEquipments[position] = -1;
    countSuit(item->getSuitID(), -1);
    return true;
}

// Shared by worn items, which get S_InRole, and by stones in a casket, which get S_InItem. It
// changes the item alone; slots and owner are the caller's business.
void Role::notifyEquipItem(Item* item, Item::Status status) {
    if (item == nullptr) return;
    item->setRoleUUID(getUUID());
    item->setStatus(status);
}

void Role::notifyRemoveItem(Item* item) {
    if (item == nullptr) return;
    item->setRoleUUID("");
    item->setStatus(Item::S_InBag);
}

// Creates a default entry for a valid position that has none, unlike getStone, setStone and
// removeStone, which only search. The pointer leads into the map, so writes through it change the
// role's own casket.
Role::RoleCasketInfo* Role::getCasketInfoByPos(Engine::Int32 position) {
    if (!isPosition(position)) return nullptr;
    const EquipmentPosition key = static_cast<EquipmentPosition>(position);
    auto found = mRoleCasketInfo.find(key);
    if (found == mRoleCasketInfo.end()) {
        RoleCasketInfo fresh;
        fresh.mPos = key;
        found = mRoleCasketInfo.emplace(key, fresh).first;
    }
    return &found->second;
}

void Role::setCasketInfo(const RoleCasketInfo& info) { mRoleCasketInfo[info.mPos] = info; }

// Opens a slot for stones. removeStone clears only the stone index, so an opened slot stays open.
void Role::invokeStone(Engine::Int32 position, Engine::Int32 slot) {
    if (!isSlot(slot)) return;
    RoleCasketInfo* casket = getCasketInfoByPos(position);
    if (casket != nullptr) casket->mStones[slot].isValid = true;
}

// A closed slot gives null even if it holds an index.
Item* Role::getStone(Engine::Int32 position, Engine::Int32 slot) const {
    ItemSet* items = ItemSet::getInstance();
    if (!isPosition(position) || !isSlot(slot) || items == nullptr) return nullptr;
    auto found = mRoleCasketInfo.find(static_cast<EquipmentPosition>(position));
    if (found == mRoleCasketInfo.end() || !found->second.mStones[slot].isValid) return nullptr;
    return items->getItem(found->second.mStones[slot].mStoneIndex);
}

// The order of the checks decides which error is returned: an occupied slot gives Err_Cannot
// before the slot is tested for being open.
Error Role::setStone(Item* item, Engine::Int32 position, Engine::Int32 slot) {
    if (item == nullptr || item->getItemType() != Item::IMT_Stone || !isPosition(position) ||
        !isSlot(slot))
        return Err_Unknown;
    ItemSet* items = ItemSet::getInstance();
    auto found = mRoleCasketInfo.find(static_cast<EquipmentPosition>(position));
    // A stone is never swapped in place as equipment is; the old one must first go through
    // removeStone.
    if (found != mRoleCasketInfo.end() && items != nullptr &&
        items->getItem(found->second.mStones[slot].mStoneIndex) != nullptr)
        return Err_Cannot;
    if (found == mRoleCasketInfo.end()) return Err_Unknown;
    RoleCasketInfo& casket = found->second;
    if (!casket.mStones[slot].isValid) return Err_NotOpen;
    // The count covers stones already set, not the new one, hence the >= below: with two
    // weapon-only stones in place, a third is refused.
    if (item->getItemSubType() == Item::IST_Stone_Weapononly && items != nullptr) {
        Engine::Int32 weaponOnly = 0;
        for (const RoleStoneInfo& other : casket.mStones) {
            Item* stone = other.isValid ? items->getItem(other.mStoneIndex) : nullptr;
            if (stone != nullptr && stone->getItemSubType() == Item::IST_Stone_Weapononly)
                ++weaponOnly;
        }
        if (weaponOnly >= kMaxWeaponOnlyStones) return Err_NotEnouthSpace;
    }
    // A stone bound to the weapon, clothes or jewellery goes only into that casket. With
    // EP_Unknown the test below is skipped and the position is free.
    const EquipmentPosition bound = getItemPosition(item->getItemSubType());
    if ((bound == EP_Weapon || bound == EP_Clothes || bound == EP_Jewellery) && bound != position)
        return Err_Cannot;
    if (items == nullptr || !ownedBy(item, *this)) return Err_Unknown;
    if (item->getLevelLimitation() > mLevel) return Err_LevelLimitation;
    if (item->getJobLimitation() != 0 && item->getJobLimitation() != mJob) return Err_JobLimitation;
    Player* owner = findOwner(*this);
    if (owner == nullptr || !owner->notifyRoleEquipped(this, item)) return Err_Unknown;
    notifyEquipItem(item, Item::S_InItem);
    casket.mStones[slot].mStoneIndex = item->getIndex();
    // Packs casket and slot into one number: dividing by kStoneSlots gives the position and the
    // remainder gives the slot. With 4 slots per casket, position 2 and slot 3 would give 11.
    item->setPosition(position * kStoneSlots + slot);
    item->saveToDB();
    return Err_Ok;
}

bool Role::removeStone(Engine::Int32 position, Engine::Int32 slot) {
    ItemSet* items = ItemSet::getInstance();
    if (!isPosition(position) || !isSlot(slot) || items == nullptr) return false;
    auto found = mRoleCasketInfo.find(static_cast<EquipmentPosition>(position));
    if (found == mRoleCasketInfo.end()) return false;
    RoleStoneInfo& stoneSlot = found->second.mStones[slot];
    Item* stone = items->getItem(stoneSlot.mStoneIndex);
    Player* owner = findOwner(*this);
    if (stone == nullptr || owner == nullptr) return false;
    notifyRemoveItem(stone);
    if (!owner->notifyRoleUnequipped(this, stone)) {
        // On refusal the stone goes back to S_InItem, not S_InRole; the slot still holds its
        // index.
        notifyEquipItem(stone, Item::S_InItem);
        return false;
    }
    const Engine::Int32 stoneID = stone->getID();
    stoneSlot.mStoneIndex = -1;
    dbLog(owner->getAccount(), owner->getName(), owner->getLevel(), owner->getVipLevel(),
          kLogStoneRemoved, stoneID, position, slot, 0, "", "NULL");
    return true;
}

// Replaces any casket already there, so opened slots and set stones are lost from the map when
// this runs on a role in use.
void Role::initCasketInfo() {
    for (Engine::Int32 p = 0; p < EP_Count; ++p) {
        RoleCasketInfo casket;
        casket.mPos = static_cast<EquipmentPosition>(p);
        casket.mLevel = 1;
        casket.mQuality = 1;
        mRoleCasketInfo[casket.mPos] = casket;
    }
}

// Level 0 means the role does not have the skill; changeRoleSkill refuses a request on that value.
Engine::Int32 Role::getSkillLevel(Engine::Int32 id) const {
    auto found = mSkill.find(id);
    return found != mSkill.end() ? found->second : 0;
}

// Up to kMaxSkills entries the change stays in memory, as the save comes only after the trimming.
// With 101011, 101012, 101021, 101031 and 101041 and a limit of 4, the walk from the top stops at
// 101012, finds 101011 in the same family 10101 and removes it.
void Role::addSkill(Engine::Int32 id, Engine::Int32 level) {
    mSkill[id] = level;
    if (static_cast<Engine::Int32>(mSkill.size()) <= kMaxSkills) return;
    // More skills than a role holds: two of one family; the lowest other id of the family
    // goes.
    Engine::Int32 removed = 0;
    bool found = false;
    for (auto down = mSkill.rbegin(); down != mSkill.rend() && !found; ++down) {
        for (const auto& up : mSkill) {
            if (up.first != down->first && up.first / kSkillFamily == down->first / kSkillFamily) {
                std::printf("add Role %s Skill %d error.\n", getUUID(), down->first);
                removed = up.first;
                found = true;
                break;
            }
        }
    }
    if (found) {
        std::printf("delete Role %s Skill %d error.\n", getUUID(), removed);
        // Erased after both loops, so no iterator in use is invalidated. At most one skill goes
        // per call, and none if no two share a family.
        mSkill.erase(removed);
    }
    saveToDB();
}

void Role::initSkillInfo() {
    if (mJob < J_Monk || mJob > J_Handsome) return;
    for (Engine::Int32 id : kDefaultSkills[mJob - 1]) mSkill[id] = 1;
}

Role::TalentStatus Role::getTalentStatus(Engine::Int32 id) const {
    auto found = mTalent.find(id);
    return found != mTalent.end() ? found->second : TS_UnInvoke;
}

// Levels 1 to 29 give 2 slots, level 30 gives 3, level 40 gives 4 and level 50 gives 5.
Engine::Int32 Role::getTalentSlots(Engine::Int32 level) {
    if (level <= 0) return 0;
    Engine::Int32 slots = kFirstTalentSlots;
    for (Engine::Int32 above : kTalentSlotLevels) {
        if (level > above) ++slots;
    }
    return slots;
}

// A talent already in use counts among the equipped ones, so equipping it again succeeds without
// effect while a slot is free and is refused once the slots are full.
Error Role::equipTalent(Engine::Int32 id) {
    auto found = mTalent.find(id);
    if (found == mTalent.end()) return Err_Invalid;
    Engine::Int32 equipped = 0;
    for (const auto& entry : mTalent) {
        if (entry.second == TS_Use) ++equipped;
    }
    // Asks for level 50, which gives the overall maximum of 5. Five equipped talents return
    // Err_NotEnouthSpace, while a level 35 role with 3 equipped gets Err_Max because its level
    // allows no more.
    const Engine::Int32 maxSlots = getTalentSlots(kTalentSlotLevels[2] + 1);
    if (equipped >= maxSlots) return Err_NotEnouthSpace;
    if (getTalentSlots(mLevel) <= equipped) return Err_Max;
    found->second = TS_Use;
    return Err_Ok;
}

// The talent stays known to the role; only its slot becomes free.
void Role::removeTalent(Engine::Int32 id) {
    auto found = mTalent.find(id);
    if (found != mTalent.end()) found->second = TS_UnUse;
}

// The status is copied before erase invalidates the iterator. The new id takes it over, so an
// equipped talent stays equipped.
void Role::updateTalent(Engine::Int32 oldID, Engine::Int32 newID) {
    auto found = mTalent.find(oldID);
    if (found == mTalent.end()) return;
    const TalentStatus status = found->second;
    mTalent.erase(found);
    mTalent[newID] = status;
}

void Role::initTalentInfo() {
    if (mJob < J_Monk || mJob > J_Handsome) return;
    mTalent[kDefaultTalents[mJob - 1]] = TS_UnUse;
}

std::string Role::getSkillStr() const { return map2str(mSkill); }

std::string Role::getTalentStr() const {
    std::string text;
    for (const auto& talent : mTalent)
        Engine::StringUtils::appendIntRecord(text, {talent.first, static_cast<int>(talent.second)});
    return text;
}

// Each record has seven numbers: position, level, quality and four open flags. Stone indexes are
// not part of the text; a set stone's place is kept in the item's own position.
std::string Role::getCasketStr() const {
    std::string text;
    for (const auto& casket : mRoleCasketInfo) {
        const RoleStoneInfo* stones = casket.second.mStones;
        Engine::StringUtils::appendIntRecord(
            text, {static_cast<int>(casket.first), casket.second.mLevel, casket.second.mQuality,
                   stones[0].isValid ? 1 : 0, stones[1].isValid ? 1 : 0, stones[2].isValid ? 1 : 0,
                   stones[3].isValid ? 1 : 0});
    }
    return text;
}

// Jobs 1, 2 and 3 become the bits 1, 2 and 4, so that several jobs fit into one mask.
Role::JobLimitation Role::convertToJobLimitation(Engine::Int32 job) {
    if (job < J_Monk || job >= J_Count) return JL_Unknown;
    return static_cast<JobLimitation>(1 << (job - 1));
}

// A mask of 5 admits jobs 1 and 3. A mask of 0 admits no job, unlike the 0 of an item's job
// limitation in setEquipment, which admits every job.
bool Role::checkJobLimitation(Engine::Int32 job, Engine::Int32 mask) {
    if (job < J_Monk || job >= J_Count) return false;
    return (mask & (1 << (job - 1))) != 0;
}
