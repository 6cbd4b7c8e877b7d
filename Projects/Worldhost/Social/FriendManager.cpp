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

void FriendManager::addFriendOnly(const char* name, const char* otherName) {
    mFriends[name].insert(otherName);
}

void FriendManager::addInfo(Info& info) {
    mInfos[info.mName] = info;
    mNamesByUUID[info.mUUID] = info.mName;
}

const std::set<std::string>* FriendManager::getFriends(const char* name) const {
    auto found = mFriends.find(name);
    return found == mFriends.end() ? nullptr : &found->second;
}

const FriendManager::Info* FriendManager::getInfo(const char* name) const {
    auto found = mInfos.find(name);
    return found == mInfos.end() ? nullptr : &found->second;
}

std::string FriendManager::getNameByUUID(const char* uuid) const {
    auto found = mNamesByUUID.find(uuid);
    return found == mNamesByUUID.end() ? std::string() : found->second;
}
