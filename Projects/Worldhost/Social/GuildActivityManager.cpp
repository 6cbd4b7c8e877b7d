#include "Projects/Worldhost/Social/GuildActivityManager.h"

GuildActivityManager* GuildActivityManager::mInstance = nullptr;

GuildActivityManager::GuildActivityManager() { mInstance = this; }

GuildActivityManager::~GuildActivityManager() {
    if (mInstance == this) mInstance = nullptr;
}

GuildActivityManager* GuildActivityManager::getInstance() { return mInstance; }

void GuildActivityManager::clearActivities() {}
