/*
 * Checks a session id with the verify service: handleAuth takes the whole identify code as the
 * sid, requestBody wraps it in a signed JSON body, and the reply supplies the account. The game id
 * and key go into the body and its signature, so the derived class's startup must run before the
 * first request.
 */
#include "Projects/Gatehost/Handlers/AuthSystemHandler_UC.h"

#include <json/json.h>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/AuthClock.h"
#include "Projects/Gatehost/Handlers/JsonBody.h"
#include "Projects/Gatehost/TraceDigest.h"

AuthSystemHandler_UC::AuthSystemHandler_UC() : HttpChannelAuthSystemHandler("Handler_UC") {}

AuthSystemHandler_UC::~AuthSystemHandler_UC() = default;

std::string AuthSystemHandler_UC::requestBody(const std::string& sid, long long now) const {
    // The key follows the sid directly, with no separator: sid "abc" and key "k1" give
    // "sid=abck1".
    const std::string signingText = "sid=" + sid + mApiKey;
    Json::Value body(Json::objectValue);
    body["data"]["sid"] = sid;
    body["game"]["gameId"] = mGameID;
    body["id"] = std::to_string(now);
    body["sign"] = Engine::StringUtils::calMD5(signingText);
    return JsonBody::write(body);
}

bool AuthSystemHandler_UC::handleAuth(const char* identifyCode, AuthSystem::Result* result) {
    result->mResult = AuthSystem::RT_AuthFailed;
    const std::string sid = identifyCode ? identifyCode : "";
    // The signing text holds the session and the key, the signature stands for both: only
    // digests reach the log.
    const std::string signingText = "sid=" + sid + mApiKey;
    mLogger.log("Signing text %s.", traceDigest(signingText).c_str());
    mLogger.log("sign: %s", traceDigest(Engine::StringUtils::calMD5(signingText)).c_str());
    const std::string body = requestBody(sid, AuthClock::nowSeconds());
    std::string reply;
    // False means the post itself failed; refusals return true with mResult still RT_AuthFailed,
    // so callers need both.
    if (!httpPost(mVerifyUrl, body, reply)) return false;

    Json::Value root;
    if (!parseReply(reply, root)) return true;
    if (!root.isObject()) return true;
    std::string accountId;
    if (!readSessionReply(root, kConfirmed, accountId)) return true;
    result->mAccount = "uc_" + accountId;
    result->mResult = AuthSystem::RT_Ok;
    return true;
}
