#include "Engine/Utf8Text.h"

#include <algorithm>

#include "Engine/StringUtils.h"

namespace Engine {

namespace {

// Longest UTF-8 sequence, in bytes.
constexpr size_t kLongestSequence = 4;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes of the printable character that starts at s (within the n bytes left), or 0 when none
// does. The shortest prefix that reads as plain text is the character: a shorter one cuts
// it, and a bad first character fails every longer prefix as well.
size_t characterBytes(const char* s, size_t n) {
    for (size_t bytes = 2; bytes <= std::min(n, kLongestSequence); ++bytes) {
        if (StringUtils::isPlainText(s, bytes)) return bytes;
    }
    return 0;
}

}  // namespace

std::string Utf8Text::valid(const char* data, size_t length, size_t maxBytes) {
    std::string out;
    if (data == nullptr) return out;
    out.reserve(std::min(length, maxBytes));
    size_t i = 0;
    while (i < length) {
        size_t used = 1;
        bool kept = static_cast<unsigned char>(data[i]) < 0x80;
        if (!kept) {
            used = characterBytes(data + i, length - i);
            kept = used != 0;
            if (!kept) used = 1;
        }
        if (out.size() + used > maxBytes) break;
        if (kept) {
            out.append(data + i, used);
        } else {
            out += '?';
        }
        i += used;
    }
    return out;
}

size_t Utf8Text::characterCount(const char* data, size_t length) {
    size_t count = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!isContinuation(static_cast<unsigned char>(data[i]))) ++count;
    }
    return count;
}

}  // namespace Engine
