/*
 * Starts, pumps and stops the database executor behind the gift codes. The flag mStarted is set
 * only by a successful startup, and both update and shutdown test it, so they may be called at any
 * time and a second shutdown does nothing.
 */
#include "Projects/Worldhost/ActiveKeyManager.h"

ActiveKeyManager* ActiveKeyManager::mInstance = nullptr;

ActiveKeyManager::ActiveKeyManager()
    : mLogger("ActiveKeyManager"), mServerID(0), mStarted(false), mIsOpen(false) {
    mInstance = this;
}

ActiveKeyManager::~ActiveKeyManager() {
    shutdown();
    // A later instance replaces this one in mInstance, so an older one must not clear the pointer
    // when it dies.
    if (mInstance == this) mInstance = nullptr;
}

ActiveKeyManager* ActiveKeyManager::getInstance() { return mInstance; }

bool ActiveKeyManager::startup(Engine::Int32 serverID, Engine::Int32 workerNum,
                               const char* hostname, const char* username, const char* password,
                               const char* database, Engine::Int32 hostport) {
    mServerID = serverID;
    mLogger.log("Connecting to activekey database...");
    if (!mDBSystem.startup(workerNum, hostname, username, password, database, hostport,
                           kParamBufferSize, kResultBufferSize)) {
        // mStarted stays false, so the destructor will not shut down mDBSystem.
        return false;
    }
    mStarted = true;
    mLogger.log("Connected to activekey database.");
    return true;
}

void ActiveKeyManager::update() {
    if (mStarted) mDBSystem.update();
}

void ActiveKeyManager::shutdown() {
    if (!mStarted) return;
    mDBSystem.shutdown();
    mStarted = false;
}

// The gift-code statements come with the gift-code feature; until then nothing is queued.
bool ActiveKeyManager::playercreate(const char*, const char*) { return false; }
