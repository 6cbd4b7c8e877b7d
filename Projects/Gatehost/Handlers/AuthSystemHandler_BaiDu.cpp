#include <json/json.h>

#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/Handlers/HttpChannelAuthSystemHandler.h"
#include "Projects/Gatehost/Handlers/ReplyFields.h"

namespace {

// Channel BaiDu: the code is "account:accesstoken"; a signed GET asks the service about the
// token, whose reply object confirms with "ResultCode" 1. Threads: startup on the main
// thread, handleAuth on the owning worker's thread only.
class AuthSystemHandler_BaiDu : public HttpChannelAuthSystemHandler {
public:
    static constexpr size_t kCodeParts = 2;
    static constexpr int kConfirmed = 1;
    // Member of a reply that, when present, names the user the token belongs to.
    static constexpr const char* kReplyUserMember = "UID";

    AuthSystemHandler_BaiDu() : HttpChannelAuthSystemHandler("Handler_BaiDu") {}
    ~AuthSystemHandler_BaiDu() override = default;

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        startBase(verifyUrl, isDebug);
        mAppID = readOption(options, "BaiDu_AppID");
        mAppSecertKey = readOption(options, "BaiDu_AppSecretKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        result->mResult = AuthSystem::RT_AuthFailed;
        std::vector<std::string> parts;
        if (!splitCode(identifyCode, kCodeParts, parts)) return true;
        const std::string& account = parts[0];
        const std::string& accessToken = parts[1];
        const std::string sign = Engine::StringUtils::calMD5(mAppID + accessToken + mAppSecertKey);
        const std::string url = mVerifyUrl + "?AppID=" + urlEncode(mAppID) +
                                "&AccessToken=" + urlEncode(accessToken) + "&Sign=" + sign;
        std::string reply;
        if (!httpGet(url, reply)) return false;

        Json::Value root;
        if (!parseReply(reply, root)) return true;
        if (!root.isObject()) return true;
        int code = 0;
        if (!ReplyFields::readInt(root, "ResultCode", code) || code != kConfirmed) {
            logRefusal(root, "ResultMsg");
            return true;
        }
        if (account.empty() || !ReplyFields::agreesIfPresent(root, kReplyUserMember, account)) {
            mLogger.error("Auth verfiy error: the token belongs to another user.");
            return true;
        }
        result->mAccount = "baidu_" + account;
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    // Set at start-up
    std::string mAppSecertKey;
    std::string mAppID;
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_BaiDu, "AT_BaiDu", true);
