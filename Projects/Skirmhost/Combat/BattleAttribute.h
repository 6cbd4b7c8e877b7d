#pragma once

#include "Engine/Types.h"

// One integer combat attribute of an actor or skill object, capped from above when set.
// Also the user data of an attribute-changing effect: the type and amount it added, so that
// its end takes the same amount away. A plain value; main thread only.
class BattleAttribute {
public:
    // The ids are those of a role description's battle attributes and of the effect table.
    enum Type {
        T_MaxHP = 0,
        T_Damage = 1,
        T_Armor = 2,
        T_Critical = 3,
        T_Endure = 4,
        T_Hit = 5,
        T_Dodge = 6,
        T_Strike = 7,
        T_AntiStrike = 8,
        T_ShieldRecover = 9,
        T_ShieldCD = 10,
        T_MassFactor = 11,
        T_Level = 12,
        T_Count = 13,
    };

    // Upper bound of each type, indexed by type.
    static const Engine::Int32 MaxValues[T_Count];

    BattleAttribute() = default;
    // Stores both unchanged: the cap applies only through setValue.
    BattleAttribute(Type type, Engine::Int32 value) : mType(type), mValue(value) {}

    Type getType() const { return mType; }
    void setType(Type type) { mType = type; }
    Engine::Int32 getValue() const { return mValue; }
    // Stores the smaller of `value` and the cap of the type; there is no lower bound.
    void setValue(Engine::Int32 value);

private:
    Type mType = T_MaxHP;
    Engine::Int32 mValue = 0;
};
