#include "Projects/Worldhost/Social/FriendManager.h"

FriendManager* FriendManager::mInstance = nullptr;

FriendManager::FriendManager() { mInstance = this; }

FriendManager::~FriendManager() {
    if (mInstance == this) mInstance = nullptr;
}

FriendManager* FriendManager::getInstance() { return mInstance; }

void FriendManager::addOnline(Player*) {}

void FriendManager::removeOnline(Player*) {}

void FriendManager::updateOnline(Player*) {}

void FriendManager::handlePlayerUpdated(Player*) {}

bool FriendManager::haveMessage(const char*) { return false; }
