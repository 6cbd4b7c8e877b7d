#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "Engine/Types.h"

// A message written field by field in little-endian order, as the programs put it on the
// wire. Tests build the bytes they expect with it, apart from the record structs, so that they
// check the layout rather than restate it. One builder per message, on the thread that uses it.
class Bytes {
public:
    // A name field: this many bytes, always ending in a zero.
    static constexpr size_t kNameSize = 64;

    // An integer keeps its low bytes; a negative one goes out in two's complement.
    Bytes& u8(Engine::Int64 value) { return put(value, 1); }
    Bytes& i8(Engine::Int64 value) { return put(value, 1); }
    Bytes& i16(Engine::Int64 value) { return put(value, 2); }
    Bytes& i32(Engine::Int64 value) { return put(value, 4); }
    // The four bytes of an IEEE single.
    Bytes& f32(float value) {
        Engine::UInt32 bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return i32(bits);
    }

    // Bytes built elsewhere (another message, a cut field), appended as they are.
    Bytes& raw(const std::string& bytes) {
        mBytes += bytes;
        return *this;
    }
    // The characters alone: no length before them, no zero after them.
    Bytes& text(const std::string& value) { return raw(value); }
    // A fixed field of size bytes: the text cut to size, then zeros.
    Bytes& text(const std::string& value, size_t size) {
        std::string field = value.substr(0, size);
        field.resize(size, '\0');
        return raw(field);
    }
    // A kNameSize field: at most kNameSize - 1 characters, then zeros.
    Bytes& name(const std::string& value) {
        return text(value.substr(0, kNameSize - 1), kNameSize);
    }

    const std::string& str() const { return mBytes; }
    operator std::string() const { return mBytes; }

    // The little-endian Int32 at offset of a message read back; throws past its end.
    static Engine::Int32 readI32(const std::string& bytes, size_t offset) {
        Engine::UInt32 bits = 0;
        for (size_t i = 4; i-- > 0;)
            bits = (bits << 8) | static_cast<unsigned char>(bytes.at(offset + i));
        return static_cast<Engine::Int32>(bits);
    }

private:
    Bytes& put(Engine::Int64 value, int count) {
        const Engine::UInt64 bits = static_cast<Engine::UInt64>(value);
        for (int i = 0; i < count; ++i) mBytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
        return *this;
    }

    std::string mBytes;
};
