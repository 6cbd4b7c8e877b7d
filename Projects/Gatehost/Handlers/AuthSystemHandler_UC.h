#pragma once

#include <string>

#include "Projects/Gatehost/Handlers/HttpChannelAuthSystemHandler.h"

// The UC scheme: the whole identify code is a session id, posted as a signed JSON body; the
// reply confirms with "state"/"code" 1 and names the account in "data"/"accountId".
// Abstract: the registered channel class supplies startup and reads the options.
// Threads: startup on the main thread, handleAuth on the owning worker's thread only.
class AuthSystemHandler_UC : public HttpChannelAuthSystemHandler {
public:
    static constexpr int kConfirmed = 1;

    ~AuthSystemHandler_UC() override;

    [[nodiscard]] bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override;

    // The compact JSON request body for sid at the time now (seconds since the epoch).
    std::string requestBody(const std::string& sid, long long now) const;

protected:
    AuthSystemHandler_UC();

    // Set at start-up by the derived class
    int mCPID = 0;  // kept; the requests do not use it
    int mGameID = 0;
    int mServerID = 0;       // kept; the requests do not use it
    std::string mChannelID;  // kept; the requests do not use it
    std::string mApiKey;
};
