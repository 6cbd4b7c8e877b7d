#include "Projects/Worldhost/Character/Power.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

Power* Power::mInstance = nullptr;

Power::Power() : mLogger("Power") { mInstance = this; }

Power::~Power() {
    if (mInstance == this) mInstance = nullptr;
}

Power* Power::getInstance() { return mInstance; }

bool Power::loadConfig(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}
