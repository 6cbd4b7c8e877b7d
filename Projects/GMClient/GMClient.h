#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The link to the GM tool server; its thread runs GM requests under the world lock. Main thread
// (startup, shutdown) and the GM client thread.
class GMClient {
public:
    GMClient();
    ~GMClient();
    GMClient(const GMClient&) = delete;
    GMClient& operator=(const GMClient&) = delete;

    [[nodiscard]] bool startup(Engine::Int32 serverID, const char* serverName, const char* hostname,
                               Engine::Int32 hostport);
    // Stops the client thread and closes the link; harmless when never started.
    void shutdown();

private:
    Engine::ConsoleLogger mLogger;
};
