#pragma once

#include "Engine/Types.h"

// Re-login sessions. Main thread only.
class SessionManager {
public:
    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Sessions live validTime seconds.
    void init(Engine::Int32 validTime);

private:
    Engine::Int32 mValidTime = 0;
};
