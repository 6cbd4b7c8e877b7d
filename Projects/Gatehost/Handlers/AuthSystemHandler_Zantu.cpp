#include <json/json.h>

#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/StringUtils.h"
#include "Projects/Gatehost/AuthSystemHandler.h"
#include "Projects/Gatehost/Handlers/SignKeys.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

// Channel Zantu: the code is "userid:sign" with sign = MD5(userid + signing key) in lower-case
// hexadecimal. The signing key is the option "Zantu_SignKey", by default the key shared with
// the channel's client kit. Worker thread only after startup.
class AuthSystemHandler_Zantu : public AuthSystemHandler {
public:
    AuthSystemHandler_Zantu() : mLogger("Handler_Zantu") {}

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        mVerifyUrl = verifyUrl ? verifyUrl : "";
        mIsDebug = isDebug;
        mAppID = readOption(options, "Zantu_AppID");
        mAppKey = readOption(options, "Zantu_AppKey");
        mSignKey = readOption(options, "Zantu_SignKey");
        if (mSignKey.empty()) mSignKey = kDefaultUserSignKey;
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        const std::string code = identifyCode;
        std::vector<std::string> fields;
        Engine::StringUtils::splitString(code, ":", fields);
        result->mResult = AuthSystem::RT_AuthFailed;
        if (fields.size() != 2) return true;
        const std::string& userid = fields[0];
        const std::string& sign = fields[1];
        const std::string expected = Engine::StringUtils::calMD5(userid + mSignKey);
        if (sign != expected) {
            mLogger.error("Auth verfiy error: %s[%s - %s].", traceDigest(code).c_str(),
                          traceDigest(expected).c_str(), traceDigest(sign).c_str());
            return true;
        }
        result->mAccount = userid;
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    std::string mVerifyUrl;
    bool mIsDebug = false;
    std::string mAppKey;
    std::string mAppID;
    std::string mSignKey;
    Engine::ConsoleLogger mLogger;
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Zantu, "AT_Zantu", true);
