// What a role earns toward the shared attributes of its player's roles, and what it
// receives from the others.

#include "Projects/Worldhost/Character/CharacterMath.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/SharedAttribute.h"
#include "Projects/Worldhost/Items/ItemSet.h"

// Recomputes the level this role has earned for each condition type and stores it in
// mSharedAttributes, where GetSharedAttrLevel and calculateShareAttr read it. Those two do not
// refresh it, so this has to run after the equipment or caskets change.
void Role::UpdateSharedAttr() {
    SharedAttribute* table = SharedAttribute::getInstance();
    ItemSet* items = ItemSet::getInstance();
    if (table == nullptr) return;
    // The positions that count: a worn item on an existing casket.
    std::vector<std::pair<Item*, const RoleCasketInfo*>> counted;
    for (Engine::Int32 p = 0; p < EP_Count && items != nullptr; ++p) {
        Item* item = items->getItem(mEquipments[p]);
        auto casket = mRoleCasketInfo.find(static_cast<EquipmentPosition>(p));
        if (item != nullptr && casket != mRoleCasketInfo.end())
            counted.emplace_back(item, &casket->second);
    }
    for (Engine::Int32 type = SharedAttribute::ECT_QUALITIY; type < SharedAttribute::ECT_COUNT;
         ++type) {
        const std::vector<SharedAttribute::SharedATTConfig>* rows = table->getConfigVector(type);
        // A type without rows keeps the level stored before; it is not reset to 0.
        if (rows == nullptr || rows->empty()) continue;
        Engine::Int32 level = 0;
        // Walks from the last row to the first and stops at the first one met, so rows must run
        // from the easiest to the hardest for the highest level to win. If none is met, the level
        // is 0.
        for (auto row = rows->rbegin(); row != rows->rend(); ++row) {
            Engine::Int64 reached = 0;
            for (const auto& position : counted) {
                if (type == SharedAttribute::ECT_QUALITIY) {
                    if (position.first->getQuality() >= row->condition_param) ++reached;
                } else if (type == SharedAttribute::ECT_STRENGTHEN) {
                    if (position.second->mLevel >= row->condition_param) ++reached;
                } else {
                    // This type sums quality above 1 and ignores condition_param: caskets of
                    // quality 3, 3 and 1 reach 2 + 2 + 0 = 4, which meets a condition_num of 4.
                    reached += position.second->mQuality - 1;
                }
            }
            if (row->condition_num <= reached) {
                level = row->level;
                break;
            }
        }
        mSharedAttributes[type] = level;
    }
}

Engine::Int32 Role::GetSharedAttrLevel(Engine::Int32 type) const {
    auto found = mSharedAttributes.find(type);
    return found != mSharedAttributes.end() ? found->second : 0;
}

// Turns the earned level into an attribute and an amount. On false, buffType and value are left
// unwritten, so the caller must not read them.
bool Role::calculateShareAttr(Engine::Int32 type, Engine::Int32& buffType, Engine::Int32& value) {
    SharedAttribute* table = SharedAttribute::getInstance();
    if (type < SharedAttribute::ECT_QUALITIY || type >= SharedAttribute::ECT_COUNT ||
        table == nullptr)
        return false;
    const Engine::Int32 level = GetSharedAttrLevel(type);
    // No level is still a success: the caller learns which attribute is meant and that its amount
    // is 0.
    if (level < 1) {
        buffType = table->getBufferType(type);
        value = 0;
        return true;
    }
    const SharedAttribute::SharedATTConfig* row = table->getConfig(type, level);
    if (row == nullptr) return false;
    // The base leaves out shared attributes, so that a bonus does not feed into the next
    // calculation of itself.
    Engine::Int32 base = 0;
    switch (row->buff_type) {
        case MA_Life:
            base = getFinalIgnoreSharedLife();
            break;
        case MA_Attack:
            base = getFinalIgnoreSharedAttack();
            break;
        case MA_Defence:
            base = getFinalIgnoreSharedDefence();
            break;
        default:
            return false;
    }
    buffType = row->buff_type;
    // Divided as double, since an integer division would turn any percent below kPercentBase into
    // 0. A tenth of kPercentBase on a base of 5000 gives 500.
    value = truncateToInt32(
        (static_cast<double>(row->buff_percent) / SharedAttribute::kPercentBase) * base);
    return true;
}

// Keeps one value for each attribute and giver, so a repeated call from the same giver replaces
// its amount instead of adding to it.
void Role::SetOtherRoleSharedAttr(Job giver, Engine::Int32 attribute, Engine::Int32 value) {
    if (giver < J_Monk || giver >= J_Count || attribute < 0 || attribute >= MA_Count) return;
    mOtherSharedAttributes[attribute][giver] = value;
}
