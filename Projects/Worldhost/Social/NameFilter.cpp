/*
 * Refuses empty names and names with control bytes itself, and leaves the rest to its
 * MaskWordList.
 */
#include "Projects/Worldhost/Social/NameFilter.h"

#include <unistd.h>

NameFilter* NameFilter::mInstance = nullptr;

NameFilter::NameFilter() : mLogger("RoleNameFilter") { mInstance = this; }

NameFilter::~NameFilter() {
    if (mInstance == this) mInstance = nullptr;
}

NameFilter* NameFilter::getInstance() { return mInstance; }

bool NameFilter::loadConfig(const char* filename) { return mMaskWords.load(filename, mLogger); }

bool NameFilter::check(const char* name) {
    if (name == nullptr || name[0] == '\0') return true;
    // A control byte (CR and LF among them) is never part of a name.
    for (const char* at = name; *at != '\0'; ++at) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, fall below
        // 0x20 and get every UTF-8 name with non-ASCII letters refused.
        const unsigned char byte = static_cast<unsigned char>(*at);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return mMaskWords.matches(name);
}

void NameFilter::addMaskWord(const char* name) {
    (void)mMaskWords.add(name != nullptr ? name : "", mLogger);
}

void NameFilter::clearConfig() { mMaskWords.clear(); }

bool NameFilter::isConfigReady(const char* filename) const {
    return filename != nullptr && access(filename, F_OK) == 0;
}
