#pragma once

#include <map>

#include "Engine/Types.h"

// Attribute ids of the scripts and the item data: the eleven combat attributes, the same
// eleven as flat additions, then as percentage additions. The values are the script
// contract: never renumber them.
enum MagicAttribute : Engine::Int32 {
    MA_Unknown = -1,
    MA_Life = 0,
    MA_Attack,
    MA_Defense,
    MA_Critical,
    MA_AntiCritical,
    MA_Hit,
    MA_Dodge,
    MA_Strike,
    MA_AntiStrike,
    MA_ShieldRecover,
    MA_ShieldCD,
    MA_AddLife,
    MA_AddAttack,
    MA_AddDefense,
    MA_AddCritical,
    MA_AddAntiCritical,
    MA_AddHit,
    MA_AddDodge,
    MA_AddStrike,
    MA_AddAntiStrike,
    MA_AddShieldRecover,
    MA_AddShieldCD,
    MA_AddLifePer,
    MA_AddAttackPer,
    MA_AddDefensePer,
    MA_AddCriticalPer,
    MA_AddAntiCriticalPer,
    MA_AddHitPer,
    MA_AddDodgePer,
    MA_AddStrikePer,
    MA_AddAntiStrikePer,
    MA_AddShieldRecoverPer,
    MA_AddShieldCDPer,
    MA_Count
};

// The id whose name equals the text exactly (case-sensitive), MA_Unknown when none or null.
MagicAttribute convertMagicAttribute(const char* name);
// The name of an id, "" outside 0..32.
const char* convertMagicAttribute(MagicAttribute id);

// Two attribute -> value maps with the same keys and values; ...Only compares keys alone.
bool isAttributeTypeSame(const std::map<Engine::Int32, Engine::Int32>& a,
                         const std::map<Engine::Int32, Engine::Int32>& b);
bool isAttributeTypeSameOnly(const std::map<Engine::Int32, Engine::Int32>& a,
                             const std::map<Engine::Int32, Engine::Int32>& b);
