#pragma once

#include <string>

// One client frame as it crosses the wire: UInt16 little-endian length (its own two bytes
// included), then the message.
inline std::string wireFrame(const std::string& message) {
    const size_t length = message.size() + 2;
    std::string out;
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>((length >> 8) & 0xFF);
    return out + message;
}
