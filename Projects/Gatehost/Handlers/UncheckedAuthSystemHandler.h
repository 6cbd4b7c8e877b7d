#pragma once

#include <string>

#include "Projects/Gatehost/Handlers/LocalAuthSystemHandler.h"

// The verifier family that accepts any code unchecked and names the account prefix + code.
// Its channels therefore register as not verifying and start only where unverified channels
// are allowed. The family members differ only in their Member row.
// Threads: startup on the main thread, handleAuth on the owning worker's thread only.
class UncheckedAuthSystemHandler : public LocalAuthSystemHandler {
public:
    // What sets one channel of the family apart. Rows are static constants of the members.
    struct Member {
        const char* mLoggerName;     // "Handler_" + channel
        const char* mAccountPrefix;  // the account is mAccountPrefix + code
    };

    [[nodiscard]] bool startup(const char* verifyUrl, bool isDebug, Json::Value&) override;
    [[nodiscard]] bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override;

protected:
    explicit UncheckedAuthSystemHandler(const Member& member);

private:
    // Set at construction
    const Member& mMember;
};
