#pragma once

#include <cstddef>

namespace Engine {

// Bytes the caches move at once.
constexpr std::size_t kCacheLineBytes = 64;

// Asks the caches for every line of [from, from + bytes), to be read or written soon, so that
// the lines arrive side by side instead of each access waiting for its own; changes nothing.
inline void prefetchRange(const void* from, std::size_t bytes, bool forWrite = false) {
    const char* const begin = static_cast<const char*>(from);
    for (std::size_t at = 0; at < bytes; at += kCacheLineBytes) {
        if (forWrite) {
            __builtin_prefetch(begin + at, 1);
        } else {
            __builtin_prefetch(begin + at);
        }
    }
}

}  // namespace Engine
