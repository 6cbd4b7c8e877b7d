#pragma once

#include <algorithm>
#include <limits>

#include "Engine/Types.h"

// Arithmetic rules shared by the player and role values. Thread safe (no state).

// Upper bound of every bounded player and role value (money, energy, base attributes ...).
constexpr Engine::Int32 kMaxBoundedValue = 2000000000;

// A sum taken in 64 bits, kept inside 0 .. kMaxBoundedValue: a large delta can neither wrap
// nor lose the value.
inline Engine::Int32 clampBounded(Engine::Int64 value) {
    return static_cast<Engine::Int32>(
        std::min<Engine::Int64>(std::max<Engine::Int64>(value, 0), kMaxBoundedValue));
}

// A derived value taken in 64 bits, saturated to the Int32 range.
inline Engine::Int32 saturateInt32(Engine::Int64 value) {
    const Engine::Int64 low = std::numeric_limits<Engine::Int32>::min();
    const Engine::Int64 high = std::numeric_limits<Engine::Int32>::max();
    return static_cast<Engine::Int32>(std::min(std::max(value, low), high));
}

// A product taken in double precision, truncated toward zero and saturated to the Int32
// range (NaN gives 0).
inline Engine::Int32 truncateToInt32(double value) {
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<Engine::Int32>::max()))
        return std::numeric_limits<Engine::Int32>::max();
    if (value <= static_cast<double>(std::numeric_limits<Engine::Int32>::min()))
        return std::numeric_limits<Engine::Int32>::min();
    return static_cast<Engine::Int32>(value);
}
