#include "Projects/Worldhost/Login/SessionManager.h"

#include "Engine/StringUtils.h"

SessionManager* SessionManager::mInstance = nullptr;

SessionManager::SessionManager() : mSessionValidTime(0) { mInstance = this; }

SessionManager::~SessionManager() {
    if (mInstance == this) mInstance = nullptr;
}

void SessionManager::init(Engine::Int32 validTime) { mSessionValidTime = validTime; }

Engine::Int32 SessionManager::now() const {
    return static_cast<Engine::Int32>(mClock ? mClock() : std::time(nullptr));
}

std::string SessionManager::addAccount(const char* account, Engine::Int32 serverID) {
    const std::string id = Engine::StringUtils::genUUID();
    Session& session = mSessions[id];
    session.mAccount = account ? account : "";
    session.mServerID = serverID;
    session.mValidTime = now() + mSessionValidTime;
    return id;
}

const char* SessionManager::getAccount(const char* sessionID, Engine::Int32& serverID) {
    if (sessionID == nullptr) return nullptr;
    const auto found = mSessions.find(sessionID);
    if (found == mSessions.end()) return nullptr;
    if (found->second.mValidTime <= now()) {
        mSessions.erase(found);
        return nullptr;
    }
    serverID = found->second.mServerID;
    return found->second.mAccount.c_str();
}

void SessionManager::updateSession(const char* sessionID) {
    if (sessionID == nullptr || *sessionID == '\0') return;
    const auto found = mSessions.find(sessionID);
    if (found != mSessions.end()) found->second.mValidTime = now() + mSessionValidTime;
}

void SessionManager::update() {
    const Engine::Int32 current = now();
    for (auto it = mSessions.begin(); it != mSessions.end();) {
        if (it->second.mValidTime <= current) {
            it = mSessions.erase(it);
        } else {
            ++it;
        }
    }
}
