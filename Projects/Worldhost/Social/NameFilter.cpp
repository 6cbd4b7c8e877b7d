#include "Projects/Worldhost/Social/NameFilter.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

NameFilter* NameFilter::mInstance = nullptr;

NameFilter::NameFilter() : mLogger("NameFilter") { mInstance = this; }

NameFilter::~NameFilter() {
    if (mInstance == this) mInstance = nullptr;
}

NameFilter* NameFilter::getInstance() { return mInstance; }

bool NameFilter::loadConfig(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}

bool NameFilter::check(const char* name) {
    if (name == nullptr || name[0] == '\0') return true;
    for (const std::string& word : mMaskWords)
        if (word == name) return true;
    return false;
}

void NameFilter::addMaskWord(const char* name) {
    mMaskWords.emplace_back(name != nullptr ? name : "");
}
