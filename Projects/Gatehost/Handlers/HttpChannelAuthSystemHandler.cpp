/*
 * Turns a web service's answer into a login result through steps that a derived verifier calls in
 * turn: split the code, parse the reply body, read its members, then accept the user or log a
 * refusal. The splitting, parsing and reading steps report failure by returning false, while
 * acceptUser leaves result untouched, so the caller must have stored its refusal there first.
 */
#include "Projects/Gatehost/Handlers/HttpChannelAuthSystemHandler.h"

#include <json/json.h>

#include "Projects/Gatehost/Handlers/IdentifyCode.h"
#include "Projects/Gatehost/Handlers/ReplyFields.h"

namespace {

// Whether obj (an object) holds no value under name: the member is missing or null.
bool isAbsent(const Json::Value& obj, const char* name) {
    // The kind test must come first, as jsoncpp allows isMember only on an object or null.
    return !obj.isObject() || !obj.isMember(name) || obj[name].isNull();
}

}  // namespace

HttpChannelAuthSystemHandler::HttpChannelAuthSystemHandler(const char* loggerName)
    : HttpAuthSystemHandler(loggerName) {}

bool HttpChannelAuthSystemHandler::splitCode(const char* identifyCode, size_t count,
                                             std::vector<std::string>& fields,
                                             const char* errorFormat) {
    return IdentifyCode::split(identifyCode ? identifyCode : "", count, fields, mLogger,
                               errorFormat);
}

bool HttpChannelAuthSystemHandler::parseReply(const std::string& reply, Json::Value& root) {
    if (parseJson(reply, root)) return true;
    mLogger.error("Auth verfiy error: pasing response json data failed.");
    return false;
}

void HttpChannelAuthSystemHandler::logRefusal(const Json::Value& root, const char* messageMember) {
    mLogger.error("Auth verfiy error: %s.", ReplyFields::textForLog(root, messageMember).c_str());
}

void HttpChannelAuthSystemHandler::acceptUser(const std::string& user, const char* accountPrefix,
                                              AuthSystem::Result* result) {
    if (user.empty()) {
        mLogger.error("Auth verfiy error: the identify code names no user.");
        return;
    }
    // Prefix "X_" and user "42" give the account "X_42".
    result->mAccount = accountPrefix + user;
    result->mResult = AuthSystem::RT_Ok;
}

bool HttpChannelAuthSystemHandler::readSessionReply(const Json::Value& root, int confirmedCode,
                                                    std::string& accountId,
                                                    const Json::Value** data) {
    const Json::Value* state = ReplyFields::object(root, "state");
    // An absent or null state or code reads 0: an ordinary refusal with the service's line.
    const bool stateAbsent = !state && isAbsent(root, "state");
    const bool codeAbsent = state && isAbsent(*state, "code");
    int code = 0;
    // A reply {} keeps code 0 and goes on to the comparison, while {"state":5} or
    // {"state":{"code":"1"}} stops here, because a value of the wrong kind is a malformed reply
    // and not a refusal.
    if (!stateAbsent && !codeAbsent && (!state || !ReplyFields::readInt(*state, "code", code))) {
        mLogger.error("Auth verfiy error: reply without a numeric state code.");
        return false;
    }
    // An absent code arrives here as 0, so refusing such a reply relies on confirmedCode being
    // nonzero.
    if (code != confirmedCode) {
        mLogger.error("Auth verfiy error: %s. errorcode=%d",
                      state ? ReplyFields::textForLog(*state, "msg").c_str() : "", code);
        return false;
    }
    const Json::Value* dataObject = ReplyFields::object(root, "data");
    if (!dataObject || !ReplyFields::readId(*dataObject, "accountId", accountId)) {
        // Without an id every confirmed session would share one account.
        mLogger.error("Auth verfiy error: confirmed without an account id.");
        return false;
    }
    // The pointer refers into root, so it is valid only while the caller keeps root alive and
    // unchanged.
    if (data) *data = dataObject;
    return true;
}
