#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The link to the payment server. Main thread only.
class PayClient {
public:
    PayClient();
    ~PayClient();
    PayClient(const PayClient&) = delete;
    PayClient& operator=(const PayClient&) = delete;

    [[nodiscard]] bool startup(Engine::Int32 serverID, const char* hostname,
                               Engine::Int32 hostport);
    void update();
    // Closes the link; harmless when it never connected.
    void shutdown();

private:
    Engine::ConsoleLogger mLogger;
};
