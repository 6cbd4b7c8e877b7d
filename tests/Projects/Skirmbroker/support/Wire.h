#pragma once

#include <cstring>
#include <string>

#include "Engine/Types.h"

// Builds and reads wire messages byte by byte (little-endian), independent of the record
// structs, so that the tests check the layout rather than restate it.
class Wire {
public:
    Wire& u8(int v) {
        mBytes.push_back(static_cast<char>(v));
        return *this;
    }
    Wire& i32(Engine::Int32 v) {
        Engine::UInt32 u = static_cast<Engine::UInt32>(v);
        for (int i = 0; i < 4; ++i) mBytes.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
        return *this;
    }
    Wire& f32(float v) {
        Engine::UInt32 u;
        std::memcpy(&u, &v, 4);
        return i32(static_cast<Engine::Int32>(u));
    }
    Wire& text(const std::string& s) {
        mBytes += s;
        return *this;
    }
    const std::string& str() const { return mBytes; }
    operator std::string() const { return mBytes; }

    static Engine::Int32 readI32(const std::string& s, size_t offset) {
        Engine::UInt32 u = 0;
        for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(s.at(offset + i));
        return static_cast<Engine::Int32>(u);
    }

private:
    std::string mBytes;
};
