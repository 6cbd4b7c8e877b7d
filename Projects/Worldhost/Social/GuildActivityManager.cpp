#include "Projects/Worldhost/Social/GuildActivityManager.h"

GuildActivityManager* GuildActivityManager::mInstance = nullptr;

GuildActivityManager::GuildActivityManager() { mInstance = this; }

GuildActivityManager::~GuildActivityManager() {
    if (mInstance == this) mInstance = nullptr;
}

GuildActivityManager* GuildActivityManager::getInstance() { return mInstance; }

void GuildActivityManager::clearActivities() {}

void GuildActivityManager::getActivedList(Player*, std::list<Info*>&) {}

std::string GuildActivityManager::getActivityInfo(Engine::Int32, Player*) { return "{}"; }

std::string GuildActivityManager::doActivityAction(Engine::Int32, Player*, const std::string&) {
    return "{}";
}
