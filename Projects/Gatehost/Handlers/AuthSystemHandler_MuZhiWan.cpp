#include <json/json.h>

#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/Handlers/HttpChannelAuthSystemHandler.h"
#include "Projects/Gatehost/Handlers/ReplyFields.h"

namespace {

// Channel MuZhiWan: the whole code is a token (a code of four ":" parts belongs to another
// scheme and is refused); a GET asks the service, whose reply confirms with "code" "1" and
// names the user in "user"/"uid". Threads: startup on the main thread, handleAuth on the
// owning worker's thread only.
class AuthSystemHandler_MuZhiWan : public HttpChannelAuthSystemHandler {
public:
    static constexpr size_t kRefusedParts = 4;

    AuthSystemHandler_MuZhiWan() : HttpChannelAuthSystemHandler("Handler_MuZhiWan") {}

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        startBase(verifyUrl, isDebug);
        mAppKey = readOption(options, "MuZhiWan_AppKey");
        mVerityKey = readOption(options, "MuZhiWan_VerityKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        result->mResult = AuthSystem::RT_AuthFailed;
        const std::string token = identifyCode ? identifyCode : "";
        std::vector<std::string> parts;
        Engine::StringUtils::splitString(token, ":", parts);
        if (parts.size() == kRefusedParts) return true;
        const std::string url =
            mVerifyUrl + "?token=" + urlEncode(token) + "&appkey=" + urlEncode(mAppKey);
        std::string reply;
        if (!httpGet(url, reply)) return false;

        Json::Value root;
        if (!parseReply(reply, root)) return true;
        std::string code;
        if (!ReplyFields::readText(root, "code", code)) return true;
        if (code != "1") {
            mLogger.error("Auth verfiy errorcode: %s", Engine::StringUtils::logText(code).c_str());
            return true;
        }
        const Json::Value* user = ReplyFields::object(root, "user");
        std::string uid;
        if (!user || !ReplyFields::readId(*user, "uid", uid)) {
            // Without an id every confirmed token would share the account "muzhiwan_".
            mLogger.error("Auth verfiy error: confirmed without a user id.");
            return true;
        }
        result->mAccount = "muzhiwan_" + uid;
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    // Set at start-up
    std::string mAppKey;
    std::string mVerityKey;  // kept; the requests do not use it
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_MuZhiWan, "AT_MuZhiWan", true);
