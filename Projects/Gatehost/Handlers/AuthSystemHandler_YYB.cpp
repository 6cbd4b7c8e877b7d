#include <json/json.h>

#include <string>

#include "Engine/ConsoleLogger.h"
#include "Projects/Gatehost/AuthSystemHandler.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

// Channel YYB: any code is accepted unchecked and names the account "yyb_" + code. The
// channel therefore starts only where unverified channels are allowed.
// Worker thread only after startup.
class AuthSystemHandler_YYB : public AuthSystemHandler {
public:
    AuthSystemHandler_YYB() : mLogger("Handler_YYB") {}
    ~AuthSystemHandler_YYB() override = default;

    bool startup(const char* verifyUrl, bool isDebug, Json::Value&) override {
        mVerifyUrl = verifyUrl ? verifyUrl : "";
        mIsDebug = isDebug;
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        result->mResult = AuthSystem::RT_AuthFailed;
        const std::string code = identifyCode;
        mLogger.log("%s", traceDigest(code).c_str());
        result->mAccount = "yyb_" + code;
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    std::string mVerifyUrl;
    std::string mAppID;
    std::string mAppKey;
    bool mIsDebug = false;
    Engine::ConsoleLogger mLogger;
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_YYB, "AT_YYB", false);
