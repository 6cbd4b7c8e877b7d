/*
 * Opens, polls and closes the mail database executor. mStarted is set only once the executor has
 * started, so after a failed startup() both update() and shutdown() do nothing, and a second
 * shutdown() is harmless.
 */
#include "Projects/Worldhost/MailDB.h"

MailDB* MailDB::mInstance = nullptr;

MailDB::MailDB() : mLogger("MailDB"), mServerID(0), mStarted(false) { mInstance = this; }

MailDB::~MailDB() {
    // Stops the executor while getInstance() still returns this object.
    shutdown();
    if (mInstance == this) mInstance = nullptr;
}

MailDB* MailDB::getInstance() { return mInstance; }

bool MailDB::startup(Engine::Int32 serverID, Engine::Int32 workerNum, const char* hostname,
                     const char* username, const char* password, const char* database,
                     Engine::Int32 hostport) {
    mServerID = serverID;
    mLogger.log("Connecting to mail database...");
    if (!mDBSystem.startup(workerNum, hostname, username, password, database, hostport,
                           kParamBufferSize, kResultBufferSize)) {
        return false;
    }
    mStarted = true;
    mLogger.log("Connected to mail database.");
    return true;
}

void MailDB::update() {
    if (mStarted) mDBSystem.update();
}

void MailDB::shutdown() {
    if (!mStarted) return;
    mDBSystem.shutdown();
    mStarted = false;
}
