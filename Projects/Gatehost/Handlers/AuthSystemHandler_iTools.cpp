#include <json/json.h>

#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/Handlers/HttpChannelAuthSystemHandler.h"
#include "Projects/Gatehost/Handlers/ReplyFields.h"

namespace {

// Channel iTools: the code is "id:sessionid"; a signed GET asks the service about the
// session, whose reply confirms with "status" "success". The configured URL already holds
// the "?". Threads: startup on the main thread, handleAuth on the owning worker's thread.
class AuthSystemHandler_iTools : public HttpChannelAuthSystemHandler {
public:
    static constexpr size_t kCodeParts = 2;
    // Member of a reply that, when present, names the user the session belongs to.
    static constexpr const char* kReplyUserMember = "userid";

    AuthSystemHandler_iTools() : HttpChannelAuthSystemHandler("Handler_iTools") {}

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        startBase(verifyUrl, isDebug);
        mAppID = readOption(options, "iTools_AppID");
        mAppKey = readOption(options, "iTools_AppKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        result->mResult = AuthSystem::RT_AuthFailed;
        std::vector<std::string> parts;
        if (!splitCode(identifyCode, kCodeParts, parts)) return true;
        const std::string& id = parts[0];
        const std::string& sessionId = parts[1];
        const std::string sign =
            Engine::StringUtils::calMD5("appid=" + mAppID + "&sessionid=" + sessionId);
        const std::string url = mVerifyUrl + "&appid=" + urlEncode(mAppID) +
                                "&sessionid=" + urlEncode(sessionId) + "&sign=" + sign;
        std::string reply;
        if (!httpGet(url, reply)) return false;

        Json::Value root;
        if (!parseReply(reply, root)) return true;
        std::string status;
        if (!ReplyFields::readText(root, "status", status) || status != "success") {
            mLogger.error("Auth verfiy failed.");
            return true;
        }
        if (id.empty() || !ReplyFields::agreesIfPresent(root, kReplyUserMember, id)) {
            mLogger.error("Auth verfiy error: the session belongs to another user.");
            return true;
        }
        result->mAccount = "itools_" + id;
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    // Set at start-up
    std::string mAppKey;  // kept; the requests do not use it
    std::string mAppID;
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_iTools, "AT_iTools", true);
