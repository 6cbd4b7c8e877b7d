#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>

#include "Engine/Types.h"

// Re-login sessions: a client that lost its connection comes back with the session id of its
// last login instead of a new verification. A session lives mSessionValidTime seconds after
// it was made or last used. Reachable through getInstance() while it exists. Main thread only.
class SessionManager {
public:
    struct Session {
        std::string mAccount;
        Engine::Int32 mServerID = 0;
        Engine::Int32 mValidTime = 0;  // seconds since the epoch
    };

    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    static SessionManager* getInstance() { return mInstance; }

    // Sessions live validTime seconds.
    void init(Engine::Int32 validTime);
    // A new session for the account; returns its id (32 hexadecimal digits).
    std::string addAccount(const char* account, Engine::Int32 serverID);
    // The account of a live session and its server id; null for an unknown id, and for an
    // expired one, which is forgotten.
    const char* getAccount(const char* sessionID, Engine::Int32& serverID);
    // A known session lives on from now.
    void updateSession(const char* sessionID);
    // Forgets every expired session.
    void update();

    size_t getCount() const { return mSessions.size(); }
    // Test seam: the clock in seconds since the epoch (the wall clock when empty).
    void setClock(std::function<std::time_t()> clock) { mClock = std::move(clock); }

private:
    Engine::Int32 now() const;

    static SessionManager* mInstance;

    Engine::Int32 mSessionValidTime;
    std::unordered_map<std::string, Session> mSessions;
    std::function<std::time_t()> mClock;
};
