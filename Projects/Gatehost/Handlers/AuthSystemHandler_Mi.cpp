/*
 * Turns a two-part login code into an account name locally, without asking a service. startup
 * stores the settings, then handleAuth splits the code and writes the outcome into the caller's
 * result. It returns true for refusals as well, so callers must read mResult.
 */
#include <json/json.h>

#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/StringUtils.h"
#include "Projects/Gatehost/AuthSystemHandler.h"

namespace {

// Channel Mi: a code "accountid:token" is accepted unchecked as "mi_" + accountid. Starts
// only where unverified channels are allowed. Worker thread only after startup.
class AuthSystemHandler_Mi : public AuthSystemHandler {
public:
    AuthSystemHandler_Mi() : mLogger("Handler_Mi") {}
    ~AuthSystemHandler_Mi() override = default;

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        // A std::string must not be built from a null pointer, so null becomes empty.
        mVerifyUrl = verifyUrl ? verifyUrl : "";
        mIsDebug = isDebug;
        mAppID = readOption(options, "Mi_AppID");
        mAppKey = readOption(options, "Mi_AppKey");
        mAppSecertKey = readOption(options, "Mi_AppSecretKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        result->mResult = AuthSystem::RT_AuthFailed;
        std::vector<std::string> fields;
        Engine::StringUtils::splitString(identifyCode, ":", fields);
        // "7:abc" gives two fields and the account "mi_7"; "7" or "7:a:b" stays refused.
        if (fields.size() != 2) return true;
        result->mAccount = "mi_" + fields[0];
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    std::string mVerifyUrl;
    std::string mAppSecertKey;
    std::string mAppKey;
    std::string mAppID;
    bool mIsDebug = false;
    Engine::ConsoleLogger mLogger;
};

}  // namespace

// The false goes with the unchecked acceptance; channels that ask a service, such as PP, pass
// true.
GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Mi, "AT_Mi", false);
