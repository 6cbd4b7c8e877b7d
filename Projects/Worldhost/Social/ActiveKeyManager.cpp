#include "Projects/Worldhost/Social/ActiveKeyManager.h"

ActiveKeyManager* ActiveKeyManager::mInstance = nullptr;

ActiveKeyManager::ActiveKeyManager()
    : DBGateway("ActiveKeyManager", "activekey", kParamBufferSize, kResultBufferSize, nullptr, 0),
      mIsOpen(false) {
    mInstance = this;
}

ActiveKeyManager::~ActiveKeyManager() {
    shutdown();
    if (mInstance == this) mInstance = nullptr;
}

ActiveKeyManager* ActiveKeyManager::getInstance() { return mInstance; }

// The gift-code statements come with the gift-code feature; until then nothing is queued.
bool ActiveKeyManager::playercreate(const char*, const char*) { return false; }
