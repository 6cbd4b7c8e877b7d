/*
 * Defines the numeric results of player operations and maps each back to its enumerator's name
 * through a table indexed by value.
 */
#pragma once

#include "Engine/Types.h"

// Result of a player operation; replies carry it in a signed result byte.
enum Error : Engine::Int32 {
    Err_Unknown = -1,
    // Zero is the failure here, while -1 and the refusals from 2 up are non-zero: compare with
    // Err_Ok instead of testing for non-zero.
    Err_Failed = 0,
    Err_Ok = 1,
    Err_LevelLimitation = 2,
    Err_VipLevelLimitation = 3,
    Err_JobLimitation = 4,
    // An ordinary code in the middle of the range, not its upper bound; Err_NotEnoughRes is the
    // last one.
    Err_Max = 5,
    Err_NotEnouthSpace = 6,
    Err_NotEnoughMoney = 7,
    Err_NotEnoughGoldMoney = 8,
    Err_NotEnoughMaterial = 9,
    Err_NotEnoughCount = 10,
    Err_NotOwner = 11,
    Err_NotExist = 12,
    Err_Used = 13,
    Err_Repetition = 14,
    Err_Invalid = 15,
    Err_Double = 16,
    Err_NoFee = 17,
    Err_Cannot = 18,
    Err_NotOpen = 19,
    Err_ColdDown = 20,
    Err_HaveThis = 21,
    Err_PermissionLimitation = 22,
    Err_NotEnoughRes = 23,
};

// The enumerator's name; "Err_Unknown" for -1 and every value outside the table.
// Static text, any thread.
inline const char* getErrorDescription(Error error) {
    // Entries stand in value order, so a new code needs its name at the same position.
    static const char* const kNames[] = {
        "Err_Failed",
        "Err_Ok",
        "Err_LevelLimitation",
        "Err_VipLevelLimitation",
        "Err_JobLimitation",
        "Err_Max",
        "Err_NotEnouthSpace",
        "Err_NotEnoughMoney",
        "Err_NotEnoughGoldMoney",
        "Err_NotEnoughMaterial",
        "Err_NotEnoughCount",
        "Err_NotOwner",
        "Err_NotExist",
        "Err_Used",
        "Err_Repetition",
        "Err_Invalid",
        "Err_Double",
        "Err_NoFee",
        "Err_Cannot",
        "Err_NotOpen",
        "Err_ColdDown",
        "Err_HaveThis",
        "Err_PermissionLimitation",
        "Err_NotEnoughRes",
    };
    // Checks the count only (23 - 0 + 1 = 24 names); two swapped names would still compile.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == Err_NotEnoughRes - Err_Failed + 1,
                  "one name per result code");
    const Engine::Int32 value = static_cast<Engine::Int32>(error);
    if (value < Err_Failed || value > Err_NotEnoughRes) return "Err_Unknown";
    // For example, Err_NotOpen is 19 and reads kNames[19].
    return kNames[value - Err_Failed];
}
