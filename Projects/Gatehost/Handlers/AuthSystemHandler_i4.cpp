#include <json/json.h>

#include <string>

#include "Projects/Gatehost/Handlers/ReplyFields.h"
#include "Projects/Gatehost/HttpAuthSystemHandler.h"

namespace {

// Channel i4: the whole code is a token; a GET asks the service, whose reply confirms with
// "status" 0 and names the user in "userid". Threads: startup on the main thread,
// handleAuth on the owning worker's thread only.
class AuthSystemHandler_i4 : public HttpAuthSystemHandler {
public:
    enum Status { S_Ok = 0, S_InvalidToken = 1, S_InvalidUser = 2, S_InvalidSession = 3 };

    AuthSystemHandler_i4() : HttpAuthSystemHandler("Handler_i4") {}

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        startBase(verifyUrl, isDebug);
        mAppID = readOption(options, "i4_AppID");
        mAppKey = readOption(options, "i4_AppKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        result->mResult = AuthSystem::RT_AuthFailed;
        const std::string token = identifyCode ? identifyCode : "";
        std::string reply;
        if (!httpGet(mVerifyUrl + "?token=" + urlEncode(token), reply)) return false;

        Json::Value root;
        if (!parseJson(reply, root)) {
            mLogger.error("Auth verfiy error: pasing response json data failed.");
            return true;
        }
        int status = -1;
        const bool hasStatus = ReplyFields::readInt(root, "status", status);
        if (!hasStatus || status != S_Ok) {
            mLogger.error("%s", statusText(hasStatus ? status : -1));
            return true;
        }
        int userid = 0;
        if (!ReplyFields::readInt(root, "userid", userid)) {
            // Without an id every confirmed token would share the account "i4_0".
            mLogger.error("Auth verfiy error: confirmed without a user id.");
            return true;
        }
        result->mAccount = "i4_" + std::to_string(userid);
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    static const char* statusText(int status) {
        switch (status) {
            case S_InvalidToken:
                return "Auth verfiy error: invalid token";
            case S_InvalidUser:
                return "Auth verfiy error: invalid user";
            case S_InvalidSession:
                return "Auth verfiy error: invalid session";
            default:
                return "";
        }
    }

    // Set at start-up; the requests use neither
    std::string mAppKey;
    std::string mAppID;
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_i4, "AT_i4", true);
