#include "Projects/Worldhost/Character/SharedAttribute.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

SharedAttribute* SharedAttribute::mInstance = nullptr;

SharedAttribute::SharedAttribute() : mLogger("SharedAttribute") { mInstance = this; }

SharedAttribute::~SharedAttribute() {
    if (mInstance == this) mInstance = nullptr;
}

SharedAttribute* SharedAttribute::getInstance() { return mInstance; }

bool SharedAttribute::loadConfig(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}
