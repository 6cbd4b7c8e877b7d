#pragma once

#include <string>

#include "Projects/Gatehost/Handlers/HttpChannelAuthSystemHandler.h"

// The verifier family that asks its service with a multipart form: the code is
// "user:token"; the form carries user, token and the app id in the member's field order,
// and the reply confirms with the member's status member 0. The family members differ only
// in their Member row.
// Threads: startup on the main thread, handleAuth on the owning worker's thread only.
class FormStatusAuthSystemHandler : public HttpChannelAuthSystemHandler {
public:
    // Which value a form field carries.
    enum class FormValue { User, Token, AppId };
    struct FormField {
        const char* mName;
        FormValue mValue;
    };
    static constexpr size_t kFormFields = 3;

    // What sets one channel of the family apart. Rows are static constants of the members.
    struct Member {
        const char* mLoggerName;         // "Handler_" + channel
        const char* mAppIdOption;        // member of the options file
        const char* mAppKeyOption;       // member of the options file
        FormField mFields[kFormFields];  // the form, in the order it is sent
        const char* mStatusMember;       // reply member holding the status number
        const char* mMessageMember;      // reply member holding the refusal text
        const char* mAccountPrefix;      // the account is mAccountPrefix + user
    };

    // Parts of the identify code, split at ":".
    static constexpr size_t kCodeParts = 2;
    static constexpr int kConfirmed = 0;

    [[nodiscard]] bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override;
    [[nodiscard]] bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override;

protected:
    explicit FormStatusAuthSystemHandler(const Member& member);

private:
    // Set at construction
    const Member& mMember;

    // Set at start-up
    std::string mAppID;
    std::string mAppKey;  // kept; the requests do not use it
};
