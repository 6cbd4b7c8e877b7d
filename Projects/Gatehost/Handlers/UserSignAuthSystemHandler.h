#pragma once

#include <string>

#include "Projects/Gatehost/Handlers/LocalAuthSystemHandler.h"

// The verifier family whose client kit signs the user id itself: the code is "userid:sign"
// with sign = MD5(userid + signing key) in lower-case hexadecimal. The signing key is the
// member's sign-key option, by default the key shared with the channels' client kits. The
// family members differ only in their Member row.
// Threads: startup on the main thread, handleAuth on the owning worker's thread only.
class UserSignAuthSystemHandler : public LocalAuthSystemHandler {
public:
    // What sets one channel of the family apart. Rows are static constants of the members.
    struct Member {
        const char* mLoggerName;     // "Handler_" + channel
        const char* mAppIdOption;    // member of the options file
        const char* mAppKeyOption;   // member of the options file
        const char* mSignKeyOption;  // member of the options file
        const char* mAccountPrefix;  // the account is mAccountPrefix + userid
    };

    // Parts of the identify code, split at ":".
    static constexpr size_t kCodeParts = 2;

    [[nodiscard]] bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override;
    [[nodiscard]] bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override;

protected:
    explicit UserSignAuthSystemHandler(const Member& member);

private:
    // Set at construction
    const Member& mMember;

    // Set at start-up
    std::string mAppKey;  // kept; the check does not use it
    std::string mAppID;   // kept; the check does not use it
    std::string mSignKey;
};
