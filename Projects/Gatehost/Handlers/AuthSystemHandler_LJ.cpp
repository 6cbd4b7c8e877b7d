#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/HttpAuthSystemHandler.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

// Channel LJ: the code is "userId:channel:token:label"; a GET asks the service, whose
// plain-text reply "true" confirms. Threads: startup on the main thread, handleAuth on the
// owning worker's thread only.
class AuthSystemHandler_LJ : public HttpAuthSystemHandler {
public:
    static constexpr size_t kCodeParts = 4;

    AuthSystemHandler_LJ() : HttpAuthSystemHandler("Handler_LJ") {}

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        startBase(verifyUrl, isDebug);
        mAppID = readOption(options, "LJ_AppID");
        mAppKey = readOption(options, "LJ_AppKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        result->mResult = AuthSystem::RT_AuthFailed;
        const std::string code = identifyCode ? identifyCode : "";
        const std::string trace = traceDigest(code);
        mLogger.log("%s", trace.c_str());
        std::vector<std::string> parts;
        Engine::StringUtils::splitString(code, ":", parts);
        if (parts.size() != kCodeParts) {
            mLogger.error("Identify code error: %s", trace.c_str());
            return true;
        }
        const std::string& userId = parts[0];
        std::string token = parts[2];
        replace_all(token, "#", ":");
        const std::string url = mVerifyUrl + "?userId=" + urlEncode(userId) +
                                "&channel=" + urlEncode(parts[1]) + "&token=" + urlEncode(token) +
                                "&productCode=" + urlEncode(mAppID);
        std::string reply;
        if (!httpGet(url, reply)) return false;

        if (reply != "true" || userId.empty()) {
            mLogger.error("Identify code auth failed: %s", trace.c_str());
            return true;
        }
        result->mAccount = "lj" + parts[3] + "_" + userId;
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

    // Replaces every occurrence of oldValue in str by newValue; returns str.
    std::string& replace_all(std::string& str, const std::string& oldValue,
                             const std::string& newValue) {
        if (oldValue.empty()) return str;
        for (size_t pos = str.find(oldValue); pos != std::string::npos;
             pos = str.find(oldValue, pos + newValue.size()))
            str.replace(pos, oldValue.size(), newValue);
        return str;
    }

private:
    // Set at start-up
    std::string mAppKey;  // kept; the requests do not use it
    std::string mAppID;
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_LJ, "AT_LJ", true);
