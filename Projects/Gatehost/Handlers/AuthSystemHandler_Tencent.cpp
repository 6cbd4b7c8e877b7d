#include <json/json.h>

#include <exception>
#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/Handlers/LocalAuthSystemHandler.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

// Highest character code the Base64 decoder knows ("z").
constexpr unsigned char kLastBase64Char = 'z';
// Parts of the identify code, split at ":".
constexpr std::size_t kCodeParts = 2;
// Fields of the decoded session: openID, accessToken, platform.
constexpr std::size_t kSessionFields = 3;

// Channel Tencent: the code is "sessionID:sign" with sign = MD5(sessionID + ":" +
// Tencent_AppKey) and sessionID the Base64 of "openID:accessToken:platform".
// Worker thread only after startup.
class AuthSystemHandler_Tencent : public LocalAuthSystemHandler {
public:
    AuthSystemHandler_Tencent() : LocalAuthSystemHandler("Handler_Tencent") {}
    ~AuthSystemHandler_Tencent() override = default;

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        startBase(verifyUrl, isDebug);
        mAppID = readOption(options, "Tencent_AppID");
        mAppKey = readOption(options, "Tencent_AppKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        result->mResult = AuthSystem::RT_AuthFailed;
        const std::string code = identifyCode;
        std::vector<std::string> fields;
        if (!splitCode(code, kCodeParts, fields, "IdentifyCode error: %s")) return true;
        const std::string& sessionID = fields[0];
        const std::string& sign = fields[1];
        const std::string mySign = Engine::StringUtils::calMD5(sessionID + ":" + mAppKey);
        if (sign != mySign) {
            mLogger.error("Sign error: %s - %s", traceDigest(sign).c_str(),
                          traceDigest(mySign).c_str());
            return true;
        }
        // Characters beyond the decoder's alphabet have no decoding: such a session is refused.
        for (unsigned char c : sessionID) {
            if (c > kLastBase64Char) {
                mLogger.error("IdentifyCode error: %s", traceDigest(code).c_str());
                return true;
            }
        }
        Engine::Int32 decodedLength = 0;
        const std::string decoded = Engine::StringUtils::b64Decode(
            sessionID.c_str(), static_cast<Engine::Int32>(sessionID.size()), decodedLength);
        fields.clear();
        Engine::StringUtils::splitString(decoded, ":", fields);
        if (fields.size() < kSessionFields) {
            mLogger.error("Decoded identifyCode error: %s", traceDigest(decoded).c_str());
            return true;
        }
        try {
            result->mAccount = "tencent_" + fields[0];
            result->mResult = AuthSystem::RT_Ok;
        } catch (const std::exception&) {
            mLogger.error("Process failed.");
            result->mAccount.clear();
            result->mResult = AuthSystem::RT_AuthFailed;
        }
        return true;
    }

private:
    // Set at start-up
    std::string mAppID;  // kept; the check does not use it
    std::string mAppKey;
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Tencent, "AT_Tencent", true);
