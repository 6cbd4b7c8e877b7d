#pragma once

#include <string>

#include "Projects/Gatehost/HttpAuthSystemHandler.h"

// The gamekey-signed verifier family. The identify code is "openid:userid:token:label"; the
// verifier signs game key, openid, time and token with the channel's security key, posts
// them as a multipart form and accepts the code when the reply object's "result" is the
// text "0". The family members differ only in their Member row.
// Threads: startup on the main thread, handleAuth on the owning worker's thread only.
class GamekeyAuthSystemHandler : public HttpAuthSystemHandler {
public:
    // What sets one channel of the family apart. Rows are static constants of the members.
    struct Member {
        const char* mLoggerName;         // "Handler_" + channel
        const char* mGameKeyOption;      // member of the options file
        const char* mSecurityKeyOption;  // member of the options file
        // The account is mAccountPrefix + userid; null: the code's label, "_", userid.
        const char* mAccountPrefix;
    };

    // Parts of the identify code, split at ":".
    static constexpr size_t kCodeParts = 4;

    [[nodiscard]] bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override;
    [[nodiscard]] bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override;

    // Upper-case hexadecimal digit of x (0 to 15).
    static unsigned char ToHex(unsigned char x);
    // The channel's form of URL encoding for the signed message: letters, digits and "-_.~"
    // kept, space as "+", every other byte as "%XX".
    static std::string UrlEncode(const std::string& str);
    // Replaces every occurrence of oldValue in str by newValue; returns str.
    static std::string& replace_all(std::string& str, const std::string& oldValue,
                                    const std::string& newValue);
    // The text that is signed: "gamekey=..&openid=..&timestamp=..&token=.." with each
    // value encoded by UrlEncode.
    static std::string signedMessage(const std::string& gameKey, const std::string& openid,
                                     const std::string& timestamp, const std::string& token);
    // MD5 hex of (MD5 hex of message) followed by securityKey.
    static std::string signature(const std::string& message, const std::string& securityKey);

protected:
    explicit GamekeyAuthSystemHandler(const Member& member);

private:
    // Whether a confirming reply also agrees with the code on the user (and label, for the
    // label-prefixed members) wherever it names them.
    bool replyMatchesCode(const Json::Value& reply, const std::string& userid,
                          const std::string& label);

    // Set at construction
    const Member& mMember;

    // Set at start-up
    std::string mSecurtyKey;
    std::string mGameKey;
};
