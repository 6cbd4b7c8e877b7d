/*
 * Asks a service about a "user:token" code with a form laid out by the channel's Member row, and
 * accepts the user when the reply's status member is 0. The row also names the options that
 * startup reads, so startup must run before handleAuth for the form to carry the app id.
 */
#include "Projects/Gatehost/Handlers/FormStatusAuthSystemHandler.h"

#include <json/json.h>

#include <vector>

#include "Projects/Gatehost/Handlers/ReplyFields.h"

FormStatusAuthSystemHandler::FormStatusAuthSystemHandler(const Member& member)
    : HttpChannelAuthSystemHandler(member.mLoggerName), mMember(member) {}

bool FormStatusAuthSystemHandler::startup(const char* verifyUrl, bool isDebug,
                                          Json::Value& options) {
    startBase(verifyUrl, isDebug);
    mAppID = readOption(options, mMember.mAppIdOption);
    mAppKey = readOption(options, mMember.mAppKeyOption);
    return true;
}

bool FormStatusAuthSystemHandler::handleAuth(const char* identifyCode, AuthSystem::Result* result) {
    result->mResult = AuthSystem::RT_AuthFailed;
    std::vector<std::string> parts;
    if (!splitCode(identifyCode, kCodeParts, parts, "Unknownn identifyCode: %s.")) return true;
    const std::string& user = parts[0];
    const std::string& token = parts[1];
    FormFields fields;
    // The row fixes names and order: with code "42:abc" and app id "7", the XY row sends uid=42,
    // appid=7, token=abc. A new FormValue needs its own branch here, or it would send the app id.
    for (const FormField& field : mMember.mFields) {
        const std::string& value = field.mValue == FormValue::User    ? user
                                   : field.mValue == FormValue::Token ? token
                                                                      : mAppID;
        fields.emplace_back(field.mName, value);
    }
    std::string reply;
    if (!httpPostForm(mVerifyUrl, fields, reply)) return false;

    Json::Value root;
    if (!parseReply(reply, root)) return true;
    int status = 0;
    // The status starts at 0, which equals kConfirmed, so the result of readInt must be tested
    // first; otherwise a reply without a readable status would pass.
    if (!ReplyFields::readInt(root, mMember.mStatusMember, status) || status != kConfirmed) {
        logRefusal(root, mMember.mMessageMember);
        return true;
    }
    acceptUser(user, mMember.mAccountPrefix, result);
    return true;
}
