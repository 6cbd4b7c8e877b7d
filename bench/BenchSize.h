#pragma once

#include <cstdlib>

// The size of a benchmark's run: full, or small when GS_BENCH_SHORT is set to anything but
// "0" (the test script's smoke run, which only proves that every benchmark still runs).
template <typename T>
inline T benchSize(T full, T small) {
    const char* text = std::getenv("GS_BENCH_SHORT");
    const bool isShort = text != nullptr && *text != '\0' && *text != '0';
    return isShort ? small : full;
}
