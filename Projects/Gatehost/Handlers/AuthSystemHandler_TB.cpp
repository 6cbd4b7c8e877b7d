#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Engine/Types.h"
#include "Projects/Gatehost/HttpAuthSystemHandler.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

// Channel TB: the code is "userid:session"; the service answers the session's user id as
// plain text (0 for an invalid session, -1 for a bad request). Threads: startup on the main
// thread, handleAuth on the owning worker's thread only.
class AuthSystemHandler_TB : public HttpAuthSystemHandler {
public:
    static constexpr size_t kCodeParts = 2;
    static constexpr Engine::Int64 kParamError = -1;
    static constexpr Engine::Int64 kInvalidSession = 0;
    // More digits than this may not fit a 64-bit number.
    static constexpr size_t kMaxDigits = 18;

    AuthSystemHandler_TB() : HttpAuthSystemHandler("Handler_TB") {}

    bool startup(const char* verifyUrl, bool isDebug, Json::Value&) override {
        startBase(verifyUrl, isDebug);
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        result->mResult = AuthSystem::RT_AuthFailed;
        const std::string code = identifyCode ? identifyCode : "";
        std::vector<std::string> parts;
        Engine::StringUtils::splitString(code, ":", parts);
        Engine::Int64 userNumber = 0;
        // The reply's 0 and -1 are refusals, so only a positive user id can be confirmed.
        if (parts.size() != kCodeParts || !readNumber(parts[0], false, userNumber) ||
            userNumber <= kInvalidSession) {
            mLogger.error("Unknownn identifyCode: %s.", traceDigest(code).c_str());
            return true;
        }
        const std::string& userid = parts[0];
        const FormFields fields = {{"k", parts[1]}};
        std::string reply;
        if (!httpPostForm(mVerifyUrl, fields, reply)) return false;

        Engine::Int64 replyNumber = 0;
        if (!readNumber(trim(reply), true, replyNumber)) {
            mLogger.error("Auth verify error: unknown.");
        } else if (replyNumber == userNumber) {
            result->mAccount = "tb_" + userid;
            result->mResult = AuthSystem::RT_Ok;
        } else if (replyNumber == kParamError) {
            mLogger.error("Auth verify error: param error.");
        } else if (replyNumber != kInvalidSession) {
            mLogger.error("Auth verify error: unknown.");
        } else {
            mLogger.error("Auth verfiy error: session id is invalid.");
        }
        return true;
    }

private:
    // text as a whole decimal number (a leading "-" only when allowSign); false for
    // anything else, empty and over-long texts included.
    static bool readNumber(const std::string& text, bool allowSign, Engine::Int64& out) {
        size_t pos = 0;
        const bool negative = allowSign && !text.empty() && text[0] == '-';
        if (negative) pos = 1;
        const size_t digits = text.size() - pos;
        if (digits == 0 || digits > kMaxDigits) return false;
        Engine::Int64 value = 0;
        for (; pos < text.size(); ++pos) {
            if (text[pos] < '0' || text[pos] > '9') return false;
            value = value * 10 + (text[pos] - '0');
        }
        out = negative ? -value : value;
        return true;
    }

    static std::string trim(const std::string& text) {
        size_t begin = 0, end = text.size();
        while (begin < end && Engine::isBlank(text[begin])) ++begin;
        while (end > begin && Engine::isBlank(text[end - 1])) --end;
        return text.substr(begin, end - begin);
    }
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_TB, "AT_TB", true);
