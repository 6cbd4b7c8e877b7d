#pragma once

#include <cstddef>
#include <cstdint>

namespace Engine {

// Bytes the caches move at once.
constexpr std::size_t kCacheLineBytes = 64;

// Asks the caches for every line of [from, from + bytes), to be read or written soon, so that
// the lines arrive side by side instead of each access waiting for its own; changes nothing.
inline void prefetchRange(const void* from, std::size_t bytes, bool forWrite = false) {
    if (bytes == 0) return;
    // From the start of the first line: a range that starts inside a line may end in one
    // more line than its length alone would reach.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(from) & ~(kCacheLineBytes - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(from) + bytes;
    for (std::uintptr_t line = first; line < end; line += kCacheLineBytes) {
        const void* const at = reinterpret_cast<const void*>(line);
        if (forWrite) {
            __builtin_prefetch(at, 1);
        } else {
            __builtin_prefetch(at);
        }
    }
}

}  // namespace Engine
