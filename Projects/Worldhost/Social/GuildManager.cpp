#include "Projects/Worldhost/Social/GuildManager.h"

#include <algorithm>

#include "Engine/TabFile.h"

GuildManager* GuildManager::mInstance = nullptr;

GuildManager::GuildManager() : mLogger("GuildManager") { mInstance = this; }

GuildManager::~GuildManager() {
    if (mInstance == this) mInstance = nullptr;
}

GuildManager* GuildManager::getInstance() { return mInstance; }

void GuildManager::addGuildApplication(const char* playerName, const char* guildName) {
    if (playerName == nullptr || guildName == nullptr) return;
    std::vector<std::string>& guilds = mApplications[playerName];
    if (std::find(guilds.begin(), guilds.end(), guildName) != guilds.end()) return;
    if (static_cast<Engine::Int32>(guilds.size()) >= mApplicationMaxNum) return;
    guilds.push_back(guildName);
}

std::vector<std::string> GuildManager::getGuildApplications(const char* playerName) const {
    if (playerName == nullptr) return {};
    auto found = mApplications.find(playerName);
    return found != mApplications.end() ? found->second : std::vector<std::string>();
}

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
