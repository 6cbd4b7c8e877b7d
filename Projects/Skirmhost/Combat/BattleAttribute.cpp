#include "Projects/Skirmhost/Combat/BattleAttribute.h"

#include <algorithm>

const Engine::Int32 BattleAttribute::MaxValues[T_Count] = {
    999999999,  // T_MaxHP
    999999999,  // T_Damage
    999999999,  // T_Armor
    9999999,    // T_Critical
    9999999,    // T_Endure
    9999999,    // T_Hit
    9999999,    // T_Dodge
    999999999,  // T_Strike
    999999999,  // T_AntiStrike
    999999999,  // T_ShieldRecover
    999999999,  // T_ShieldCD
    1,          // T_MassFactor
    999,        // T_Level
};

void BattleAttribute::setValue(Engine::Int32 value) {
    // A type outside the table (only settable through setType) has no cap to apply.
    if (mType >= 0 && mType < T_Count) {
        value = std::min(value, MaxValues[mType]);
    }
    mValue = value;
}
