#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "Engine/Types.h"

// Float-to-integer conversion of the battle rules: truncation toward zero, saturated to the
// Int32 range, NaN giving 0. Capped attributes can still produce products beyond Int32 (a
// critical common attack with the highest damage), whose plain conversion is undefined.
inline Engine::Int32 truncateToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483648.0) {
        return std::numeric_limits<Engine::Int32>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<Engine::Int32>::min();
    }
    return static_cast<Engine::Int32>(value);
}

// A 64-bit integer result clamped to the Int32 range.
inline Engine::Int32 clampToInt32(std::int64_t value) {
    if (value > std::numeric_limits<Engine::Int32>::max()) {
        return std::numeric_limits<Engine::Int32>::max();
    }
    if (value < std::numeric_limits<Engine::Int32>::min()) {
        return std::numeric_limits<Engine::Int32>::min();
    }
    return static_cast<Engine::Int32>(value);
}
