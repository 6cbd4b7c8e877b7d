#include <json/json.h>

#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/StringUtils.h"
#include "Projects/Gatehost/AuthSystemHandler.h"

namespace {

// Channel 360: a code "userid:anything" is accepted unchecked as "360_" + userid; any other
// form is refused with the result left unknown. Starts only where unverified channels are
// allowed. Worker thread only after startup.
class AuthSystemHandler_360 : public AuthSystemHandler {
public:
    AuthSystemHandler_360() : mLogger("Handler_360") {}
    ~AuthSystemHandler_360() override = default;

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        mVerifyUrl = verifyUrl ? verifyUrl : "";
        mIsDebug = isDebug;
        mAppID = readOption(options, "360_AppID");
        mAppKey = readOption(options, "360_AppKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        std::vector<std::string> fields;
        Engine::StringUtils::splitString(identifyCode, ":", fields);
        if (fields.size() != 2) {
            mLogger.error("Auth verfiy error: client data is error!");
            return true;
        }
        result->mAccount = "360_" + fields[0];
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    std::string mVerifyUrl;
    std::string mAppKey;
    std::string mAppID;
    bool mIsDebug = false;
    Engine::ConsoleLogger mLogger;
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_360, "AT_360", false);
