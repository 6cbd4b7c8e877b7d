/*
 * Writes one role as a header record followed by lists of varying length and a sign. The header's
 * counts are known only once the lists are written, so its place is skipped first, the lists are
 * appended while the counts in the local record grow, and the finished header is copied back at
 * the end. The same offset runs through all the steps, which makes their order the layout a reader
 * must follow. The sign is built by signOfValues, which pet records can share.
 */
#include "Projects/Worldhost/Character/RoleInfoWriter.h"

#include <cstring>
#include <string>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/CharacterRecords.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Items/EquipmentInfoWriter.h"
#include "Projects/Worldhost/Items/ItemSet.h"

namespace {

// Shared attribute levels reported in the record, by condition type.
const Engine::Int32 kSharedQuality = 1;
const Engine::Int32 kSharedStrengthen = 2;
const Engine::Int32 kSharedUpgrade = 3;

// Copies the raw bytes of the record, so T must be trivially copyable and its member layout is the
// message layout. memcpy also copes with an offset that is not aligned for T.
template <typename T>
void append(char* buffer, Engine::Int32& offset, const T& record) {
    std::memcpy(buffer + offset, &record, sizeof(record));
    offset += static_cast<Engine::Int32>(sizeof(record));
}

// The battle point is passed in rather than asked for again, so the sign covers the very number
// stored in the header.
std::string roleSign(Role* role, Engine::Int32 battlePoint) {
    return signOfValues({role->getFinalLife(), role->getFinalAttack(), role->getFinalDefence(),
                         role->getFinalCritical(), role->getFinalAntiCritical(),
                         role->getFinalHit(), role->getFinalDodge(), battlePoint});
}

}  // namespace

// The values are joined without separators: 7 and 12345 become "000712345", since four is the
// least width and longer numbers are not cut. The order of the arguments therefore matters to
// whoever recomputes the sign.
std::string signOfValues(std::initializer_list<Engine::Int32> values) {
    std::string text;
    text.reserve(values.size() * 4);
    for (const Engine::Int32 value : values) Engine::StringUtils::appendInt(text, value, 4);
    return Engine::StringUtils::calMD5(text);
}

void buildRoleInfo(Player*, Role* role, char* buffer, Engine::Int32& offset, bool flag) {
    if (role == nullptr) return;
    // Remembered because offset moves on with each part, while the header is written last.
    const Engine::Int32 headerOffset = offset;
    // Value-initialised, so the counts raised in the loops below start at 0.
    RoleInfo info{};
    info.mIndex = role->getIndex();
    info.mID = role->getID();
    info.mJob = static_cast<Engine::Int8>(role->getJob());
    info.mLevel = role->getLevel();
    info.mLife = role->getFinalLife();
    info.mAttack = role->getFinalAttack();
    info.mDefence = role->getFinalDefence();
    info.mCritical = role->getFinalCritical();
    info.mAntiCritical = role->getFinalAntiCritical();
    info.mHit = role->getFinalHit();
    info.mDodge = role->getFinalDodge();
    info.mStrike = role->getFinalStrike();
    info.mAntiStrike = role->getFinalAntiStrike();
    info.mShieldRecover = role->getFinalShieldRecover();
    info.mShieldCD = role->getFinalShieldCD();
    info.mTrainLife = role->getTrainLife();
    info.mTrainAttack = role->getTrainAttack();
    info.mTrainDefence = role->getTrainDefence();
    info.mTrainCritical = role->getTrainCritical();
    info.mTrainAntiCritical = role->getTrainAntiCritical();
    info.mTrainHit = role->getTrainHit();
    info.mTrainDodge = role->getTrainDodge();
    info.mSharedLife = role->getSharedLife();
    info.mSharedAttack = role->getSharedAttack();
    info.mSharedDefence = role->getSharedDefence();
    // GetSharedAttrLevel gives the level last stored by UpdateSharedAttr, or 0 for a type that has
    // none yet.
    info.mShared_QUALITIY = role->GetSharedAttrLevel(kSharedQuality);
    info.mShared_STRENGTHEN = role->GetSharedAttrLevel(kSharedStrengthen);
    info.mShared_UPGRADE = role->GetSharedAttrLevel(kSharedUpgrade);
    info.mBattlePoint = role->getBattlePoint(false);
    offset += static_cast<Engine::Int32>(sizeof(info));

    for (const auto& skill : role->getAllSkill()) {
        append(buffer, offset, SkillInfo{skill.first, skill.second});
        ++info.mSkillNum;
    }
    for (const auto& talent : role->getAllTalent()) {
        Engine::Int32 status = talent.second;
        // Changes the local copy only; the role's own talent status stays as it is.
        if (flag && status == Role::TS_UnUse) status = Role::TS_UnInvoke;
        append(buffer, offset, TalentInfo{talent.first, status});
        ++info.mTalentNum;
    }
    ItemSet* items = ItemSet::getInstance();
    for (const auto& entry : role->getCasketInfo()) {
        const Role::RoleCasketInfo& casket = entry.second;
        append(buffer, offset,
               CasketInfo{casket.mPos, casket.mLevel, casket.mQuality,
                          static_cast<Engine::Int8>(Role::kStoneSlots)});
        // Every slot gets a StoneInfo, empty or not, so a reader can count on kStoneSlots of them
        // per casket. The last byte is separate from isValid: a valid stone whose item is not
        // found has 1 in the first and 0 in the last.
        for (Engine::Int32 slot = 0; slot < Role::kStoneSlots; ++slot) {
            const Role::RoleStoneInfo& stone = casket.mStones[slot];
            Item* item =
                stone.isValid && items != nullptr ? items->getItem(stone.mStoneIndex) : nullptr;
            append(buffer, offset,
                   StoneInfo{static_cast<Engine::Int8>(stone.isValid ? 1 : 0),
                             static_cast<Engine::Int8>(slot),
                             static_cast<Engine::Int8>(item != nullptr ? 1 : 0)});
            buildEquipmentInfo(item, slot, buffer, offset);
        }
        ++info.mCasketNum;
    }
    for (Engine::Int32 position = 0; position < Role::EP_Count; ++position) {
        Item* item = role->getEquipment(position);
        // Empty positions are left out, so a reader needs mEquipmentNum to know how many items
        // follow.
        if (item == nullptr) continue;
        buildEquipmentInfo(item, position, buffer, offset);
        ++info.mEquipmentNum;
    }

    const std::string sign = roleSign(role, info.mBattlePoint);
    info.mSignLength = static_cast<Engine::Int32>(sign.size());
    std::memcpy(buffer + offset, sign.data(), sign.size());
    offset += info.mSignLength;
    // Must stay after the last change to info; a count or length set later would not reach the
    // buffer.
    std::memcpy(buffer + headerOffset, &info, sizeof(info));
}
