/*
 * Writes the 16 bytes of a libuuid value as text.
 */
#include "Projects/Worldhost/ObjectUUID.h"

#include <uuid/uuid.h>

#include <cstdio>

std::string newObjectUUID() {
    uuid_t raw;
    uuid_generate(raw);
    static const int kHexPerByte = 2;
    char text[sizeof(raw) * kHexPerByte + 1];
    for (size_t i = 0; i < sizeof(raw); ++i) {
        // Padding keeps the length at 32: byte 10 gives 0a, not a.
        std::snprintf(text + i * kHexPerByte, sizeof(text) - i * kHexPerByte, "%02x",
                      static_cast<unsigned>(raw[i]));
    }
    return std::string(text);
}
