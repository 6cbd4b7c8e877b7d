#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The link to Gatehost: sends login verifications and hands their results to the frame. Main
// thread only.
class AuthClient {
public:
    AuthClient();
    ~AuthClient();
    AuthClient(const AuthClient&) = delete;
    AuthClient& operator=(const AuthClient&) = delete;

    // Connects to Gatehost; false when it cannot.
    [[nodiscard]] bool startup(const char* hostname, Engine::Int32 hostport);
    void update();
    // Closes the link; harmless when it never connected.
    void shutdown();

private:
    Engine::ConsoleLogger mLogger;
};
