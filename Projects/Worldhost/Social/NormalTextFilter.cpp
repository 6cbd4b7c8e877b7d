#include "Projects/Worldhost/Social/NormalTextFilter.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

NormalTextFilter* NormalTextFilter::mInstance = nullptr;

NormalTextFilter::NormalTextFilter() : mLogger("NormalTextFilter") { mInstance = this; }

NormalTextFilter::~NormalTextFilter() {
    if (mInstance == this) mInstance = nullptr;
}

NormalTextFilter* NormalTextFilter::getInstance() { return mInstance; }

bool NormalTextFilter::loadConfig(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}
