#include "Projects/Worldhost/Social/GuildManager.h"

#include "Engine/TabFile.h"

GuildManager* GuildManager::mInstance = nullptr;

GuildManager::GuildManager() : mLogger("GuildManager") { mInstance = this; }

GuildManager::~GuildManager() {
    if (mInstance == this) mInstance = nullptr;
}

GuildManager* GuildManager::getInstance() { return mInstance; }

bool GuildManager::loadConfig(const char* dir) {
    Engine::TabFile table;
    const std::string path = std::string(dir ? dir : "") + kBuildRewardFile;
    if (!table.load(path.c_str())) {
        mLogger.error("Load buildguildreward config failed.");
        return false;
    }
    return true;
}

bool GuildManager::hasApplication(Player*) { return false; }

bool GuildManager::isCanBuidGuild(Player*) { return false; }

void GuildManager::destroyGuild() {}
