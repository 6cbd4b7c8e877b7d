#pragma once

#include <cstdint>

// The fixed-width integer names of the engine. They live with the header-only templates so that
// those templates need nothing from Engine/; Engine/Types.h gives them to the rest.
namespace Engine {

typedef std::int8_t Int8;
typedef std::uint8_t UInt8;
typedef std::int16_t Int16;
typedef std::uint16_t UInt16;
typedef std::int32_t Int32;
typedef std::uint32_t UInt32;
typedef std::int64_t Int64;
typedef std::uint64_t UInt64;

}  // namespace Engine
