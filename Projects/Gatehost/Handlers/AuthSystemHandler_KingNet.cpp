#include <json/json.h>

#include <string>
#include <vector>

#include "Projects/Gatehost/Handlers/HttpChannelAuthSystemHandler.h"
#include "Projects/Gatehost/Handlers/ReplyFields.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

// Channel KingNet: the code is "kingnetid:token"; a GET asks the service, whose reply
// confirms with "ret" 0. Threads: startup on the main thread, handleAuth on the owning
// worker's thread only.
class AuthSystemHandler_KingNet : public HttpChannelAuthSystemHandler {
public:
    static constexpr size_t kCodeParts = 2;
    static constexpr int kConfirmed = 0;

    AuthSystemHandler_KingNet() : HttpChannelAuthSystemHandler("Handler_KingNet") {}

    bool startup(const char* verifyUrl, bool isDebug, Json::Value&) override {
        startBase(verifyUrl, isDebug);
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        result->mResult = AuthSystem::RT_AuthFailed;
        std::vector<std::string> parts;
        if (!splitCode(identifyCode, kCodeParts, parts)) return true;
        const std::string& kingnetId = parts[0];
        const std::string& token = parts[1];
        const std::string query = mVerifyUrl + "?kingnetid=" + urlEncode(kingnetId) + "&token=";
        // The token is a secret: the logged URL carries its digest.
        mLogger.log("%s", (query + traceDigest(token)).c_str());
        std::string reply;
        if (!httpGet(query + urlEncode(token), reply)) return false;

        Json::Value root;
        if (!parseReply(reply, root)) return true;
        int ret = -1;
        if (!ReplyFields::readInt(root, "ret", ret) || ret != kConfirmed) {
            logRefusal(root, "msg");
            return true;
        }
        acceptUser(kingnetId, "kingnet_", result);
        return true;
    }
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_KingNet, "AT_KingNet", true);
