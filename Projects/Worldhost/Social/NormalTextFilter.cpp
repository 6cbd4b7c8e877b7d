/*
 * Passes free text to a MaskWordList of its own, so its expressions stay separate from those for
 * names.
 */
#include "Projects/Worldhost/Social/NormalTextFilter.h"

#include <unistd.h>

NormalTextFilter* NormalTextFilter::mInstance = nullptr;

NormalTextFilter::NormalTextFilter() : mLogger("NormalTextFilter") { mInstance = this; }

NormalTextFilter::~NormalTextFilter() {
    if (mInstance == this) mInstance = nullptr;
}

NormalTextFilter* NormalTextFilter::getInstance() { return mInstance; }

bool NormalTextFilter::loadConfig(const char* filename) {
    return mMaskWords.load(filename, mLogger);
}

// Adds no checks of its own, unlike NameFilter::check: null is accepted, and control bytes count
// only if an expression matches them.
bool NormalTextFilter::check(const char* text) { return mMaskWords.matches(text); }

void NormalTextFilter::addMaskWord(const char* text) {
    (void)mMaskWords.add(text != nullptr ? text : "", mLogger);
}

void NormalTextFilter::clearConfig() { mMaskWords.clear(); }

bool NormalTextFilter::isConfigReady(const char* filename) const {
    return filename != nullptr && access(filename, F_OK) == 0;
}
