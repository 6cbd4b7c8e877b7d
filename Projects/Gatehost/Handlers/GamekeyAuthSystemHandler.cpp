/*
 * Verifies a four-part identify code by posting a signed form and builds the account from the
 * code's own user id once the reply agrees. handleAuth drives the steps: signedMessage builds the
 * text from the game key, openid, time and token, signature hashes it with the security key, and
 * replyMatchesCode compares the answer with the code. Both keys come from startup, which must run
 * first. The result stays refused until the last check has passed, and false is returned only when
 * the post fails.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

#include <json/json.h>

#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/AuthClock.h"
#include "Projects/Gatehost/Handlers/ReplyFields.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {
const char* const kParseFailed = "Auth verfiy error: pasing response json data failed.";
// Members of a reply that, when present, name the user and label the service checked.
const char* const kReplyUserMember = "userid";
const char* const kReplyLabelMember = "channellabel";
}  // namespace

// Keeps a reference to the row, which must therefore outlive the handler.
GamekeyAuthSystemHandler::GamekeyAuthSystemHandler(const Member& member)
    : HttpAuthSystemHandler(member.mLoggerName), mMember(member) {}

bool GamekeyAuthSystemHandler::startup(const char* verifyUrl, bool isDebug, Json::Value& options) {
    startBase(verifyUrl, isDebug);
    mGameKey = readOption(options, mMember.mGameKeyOption);
    mSecurtyKey = readOption(options, mMember.mSecurityKeyOption);
    return true;
}

unsigned char GamekeyAuthSystemHandler::ToHex(unsigned char x) {
    constexpr unsigned char kDigitBase = '0';
    // Offset so that 10 lands on 'A': 10 + 55 = 65. Values above 15 would run past 'F'.
    constexpr unsigned char kLetterBase = 'A' - 10;
    constexpr unsigned char kFirstLetter = 10;
    return x < kFirstLetter ? static_cast<unsigned char>(x + kDigitBase)
                            : static_cast<unsigned char>(x + kLetterBase);
}

std::string GamekeyAuthSystemHandler::UrlEncode(const std::string& str) {
    std::string out;
    // Reading bytes as unsigned keeps the shift below within 0 to 15 for bytes from 0x80 up: 0xE4
    // splits into 14 and 4 and gives "%E4".
    for (unsigned char c : str) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (kept) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += static_cast<char>(ToHex(c >> 4));
            out += static_cast<char>(ToHex(c & 0x0F));
        }
    }
    return out;
}

std::string& GamekeyAuthSystemHandler::replace_all(std::string& str, const std::string& oldValue,
                                                   const std::string& newValue) {
    // An empty text is found at every position, so without this return the loop would not end.
    if (oldValue.empty()) return str;
    // Searching on after each replacement ends also when newValue contains oldValue.
    for (size_t pos = str.find(oldValue); pos != std::string::npos;
         pos = str.find(oldValue, pos + newValue.size())) {
        str.replace(pos, oldValue.size(), newValue);
    }
    return str;
}

std::string GamekeyAuthSystemHandler::signedMessage(const std::string& gameKey,
                                                    const std::string& openid,
                                                    const std::string& timestamp,
                                                    const std::string& token) {
    // The order of the names and the encoding both shape the digest: token "a:b" is signed as
    // "token=a%3Ab".
    return "gamekey=" + UrlEncode(gameKey) + "&openid=" + UrlEncode(openid) +
           "&timestamp=" + UrlEncode(timestamp) + "&token=" + UrlEncode(token);
}

std::string GamekeyAuthSystemHandler::signature(const std::string& message,
                                                const std::string& securityKey) {
    // The inner digest enters as text, so the letter case of its hex digits affects the outer one.
    return Engine::StringUtils::calMD5(Engine::StringUtils::calMD5(message) + securityKey);
}

bool GamekeyAuthSystemHandler::handleAuth(const char* identifyCode, AuthSystem::Result* result) {
    result->mResult = AuthSystem::RT_AuthFailed;
    std::vector<std::string> parts;
    Engine::StringUtils::splitString(identifyCode ? identifyCode : "", ":", parts);
    if (parts.size() != kCodeParts) {
        mLogger.error("%s", kParseFailed);
        return true;
    }
    const std::string& openid = parts[0];
    const std::string& userid = parts[1];
    std::string token = parts[2];
    const std::string& label = parts[3];
    // A ":" inside the token would add a fifth part and have the code refused, so the code carries
    // it as "#". It must be restored before signing and sending: "a#b" becomes "a:b".
    replace_all(token, "#", ":");

    // Read once, so that the signed text and the form hold the same second.
    const std::string timestamp = std::to_string(AuthClock::nowSeconds());
    const std::string message = signedMessage(mGameKey, openid, timestamp, token);
    // The message carries the token: only its digest is logged.
    mLogger.log("Signed message %s.", traceDigest(message).c_str());
    const std::string sign = signature(message, mSecurtyKey);

    // The values go in unencoded here, while the signed text holds their UrlEncode form.
    const FormFields fields = {{"gamekey", mGameKey},
                               {"openid", openid},
                               {"timestamp", timestamp},
                               {"token", token},
                               {"_sign", sign}};
    std::string reply;
    if (!httpPostForm(mVerifyUrl, fields, reply)) return false;

    Json::Value root;
    // The object test must come before isMember, which jsoncpp allows only on objects and null.
    if (!parseJson(reply, root) || !root.isObject()) {
        mLogger.error("%s", kParseFailed);
        return true;
    }
    if (!root.isMember("result")) return true;
    const Json::Value& code = root["result"];
    // Only a text can confirm: a numeric 0 is refused like any other kind.
    if (!code.isString()) {
        // A null reads as an empty text: a plain refusal. Any other kind is malformed.
        if (!code.isNull()) mLogger.error("Auth verfiy error: \"result\" is not a text.");
        return true;
    }
    if (code.asString() != "0") return true;
    // Neither userid nor label is sent to the service, so the reply is the only place where they
    // can be compared with what it checked.
    if (!replyMatchesCode(root, userid, label)) return true;
    if (userid.empty()) {
        // Every code without a user would share one account.
        mLogger.error("Auth verfiy error: the identify code names no user.");
        return true;
    }
    // For user "42", prefix "yy_" gives "yy_42"; with a null prefix, label "lab" gives "lab_42".
    result->mAccount =
        (mMember.mAccountPrefix ? std::string(mMember.mAccountPrefix) : label + "_") + userid;
    result->mResult = AuthSystem::RT_Ok;
    return true;
}

bool GamekeyAuthSystemHandler::replyMatchesCode(const Json::Value& reply, const std::string& userid,
                                                const std::string& label) {
    if (!ReplyFields::agreesIfPresent(reply, kReplyUserMember, userid)) {
        mLogger.error("Auth verfiy error: the service confirmed another user.");
        return false;
    }
    // The label matters only when the prefix is null, because only then does it become part of the
    // account.
    if (!mMember.mAccountPrefix && !ReplyFields::agreesIfPresent(reply, kReplyLabelMember, label)) {
        mLogger.error("Auth verfiy error: the service confirmed another channel label.");
        return false;
    }
    return true;
}
