#include "Projects/Worldhost/Items/GoldMoneyUsage.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

GoldMoneyUsage* GoldMoneyUsage::mInstance = nullptr;

GoldMoneyUsage::GoldMoneyUsage() : mLogger("GoldMoneyUsage") { mInstance = this; }

GoldMoneyUsage::~GoldMoneyUsage() {
    if (mInstance == this) mInstance = nullptr;
}

GoldMoneyUsage* GoldMoneyUsage::getInstance() { return mInstance; }

bool GoldMoneyUsage::loadCostConfig(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}
