#pragma once

#include <string>

#include "Engine/Types.h"

// Little-endian bytes of a message as a client sees them, written field by field.
class WireBytes {
public:
    WireBytes& i8(Engine::Int32 value) { return put(static_cast<Engine::UInt32>(value), 1); }
    WireBytes& i16(Engine::Int32 value) { return put(static_cast<Engine::UInt32>(value), 2); }
    WireBytes& i32(Engine::Int32 value) { return put(static_cast<Engine::UInt32>(value), 4); }
    // A fixed text field: the text, then zeros up to size.
    WireBytes& text(const std::string& value, size_t size) {
        std::string field = value.substr(0, size);
        field.resize(size, '\0');
        mBytes += field;
        return *this;
    }
    WireBytes& raw(const std::string& value) {
        mBytes += value;
        return *this;
    }
    const std::string& str() const { return mBytes; }

private:
    WireBytes& put(Engine::UInt32 bits, int count) {
        for (int i = 0; i < count; ++i) mBytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
        return *this;
    }

    std::string mBytes;
};
