#pragma once

#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Projects/Gatehost/AuthSystemHandler.h"

// Base of the verifiers that decide on the identify code alone, without asking a service.
// It keeps what every such verifier is started with and splits codes into their fields.
// Threads: startBase on the main thread, splitCode on the owning worker's thread only.
class LocalAuthSystemHandler : public AuthSystemHandler {
protected:
    explicit LocalAuthSystemHandler(const char* loggerName);

    // Stores the URL and debug flag; derived startups call it before reading their options.
    void startBase(const char* verifyUrl, bool isDebug);

    // IdentifyCode::split with this verifier's logger.
    bool splitCode(const std::string& code, size_t count, std::vector<std::string>& fields,
                   const char* errorFormat);

    // Set at start-up
    std::string mVerifyUrl;
    bool mIsDebug = false;

    // Worker thread only
    Engine::ConsoleLogger mLogger;
};
