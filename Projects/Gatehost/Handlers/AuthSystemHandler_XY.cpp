#include <json/json.h>

#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/Handlers/ReplyFields.h"
#include "Projects/Gatehost/HttpAuthSystemHandler.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

// Channel XY: the code is "uid:token"; a multipart form asks the service, whose reply
// confirms with "ret" 0. Threads: startup on the main thread, handleAuth on the owning
// worker's thread only.
class AuthSystemHandler_XY : public HttpAuthSystemHandler {
public:
    static constexpr size_t kCodeParts = 2;
    static constexpr int kConfirmed = 0;

    AuthSystemHandler_XY() : HttpAuthSystemHandler("Handler_XY") {}

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        startBase(verifyUrl, isDebug);
        mAppID = readOption(options, "XY_AppID");
        mAppKey = readOption(options, "XY_AppKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        result->mResult = AuthSystem::RT_AuthFailed;
        const std::string code = identifyCode ? identifyCode : "";
        std::vector<std::string> parts;
        Engine::StringUtils::splitString(code, ":", parts);
        if (parts.size() != kCodeParts) {
            mLogger.error("Unknownn identifyCode: %s.", traceDigest(code).c_str());
            return true;
        }
        const std::string& uid = parts[0];
        const std::string& token = parts[1];
        const FormFields fields = {{"uid", uid}, {"appid", mAppID}, {"token", token}};
        std::string reply;
        if (!httpPostForm(mVerifyUrl, fields, reply)) return false;

        Json::Value root;
        if (!parseJson(reply, root)) {
            mLogger.error("Auth verfiy error: pasing response json data failed.");
            return true;
        }
        int status = 0;
        if (!ReplyFields::readInt(root, "ret", status) || status != kConfirmed) {
            mLogger.error("Auth verfiy error: %s.", ReplyFields::textForLog(root, "error").c_str());
            return true;
        }
        if (uid.empty()) {
            mLogger.error("Auth verfiy error: the identify code names no user.");
            return true;
        }
        result->mAccount = "xy_" + uid;
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    // Set at start-up
    std::string mAppID;
    std::string mAppKey;  // kept; the requests do not use it
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_XY, "AT_XY", true);
