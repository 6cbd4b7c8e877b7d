#include <json/json.h>

#include <cctype>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Types.h"
#include "Projects/Gatehost/AuthClock.h"
#include "Projects/Gatehost/Handlers/LocalAuthSystemHandler.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

// Oldest accepted code, in seconds.
constexpr Engine::Int64 kMaxCodeAgeSeconds = 659999;
// Parts of the identify code, split at ":".
constexpr std::size_t kCodeParts = 3;
// The timestamp is written in milliseconds; this many trailing digits are dropped.
constexpr std::size_t kMillisecondDigits = 3;

// Reads a leading decimal integer as the C library's atoi does (blanks, sign, digits up to
// the first other character, 0 when there are none), saturated to 32 bits.
Engine::Int32 readLeadingInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    Engine::Int64 value = 0;
    const Engine::Int64 limit =
        static_cast<Engine::Int64>(std::numeric_limits<Engine::Int32>::max()) + 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) value = limit;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<Engine::Int32>::max())
        value = std::numeric_limits<Engine::Int32>::max();
    return static_cast<Engine::Int32>(value);
}

// Channel DvexIOS: the code is "userid:timestamp:sign" and is accepted on its form and its
// age alone (the sign is not checked), so the channel starts only where unverified channels
// are allowed. Worker thread only after startup.
class AuthSystemHandler_DvexIos : public LocalAuthSystemHandler {
public:
    AuthSystemHandler_DvexIos() : LocalAuthSystemHandler("Handler_DvexIOS") {}

    bool startup(const char*, bool isDebug, Json::Value& options) override {
        // The code is checked here alone: no service URL is kept.
        startBase(nullptr, isDebug);
        mAppKey = readOption(options, "DvexIOS_AppKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        const std::string code = identifyCode;
        mLogger.log("client request:%s", traceDigest(code).c_str());
        std::vector<std::string> fields;
        if (!splitCode(code, kCodeParts, fields, "Auth verfiy error: [code format is error]%s.")) {
            return true;
        }
        const std::string& timestamp = fields[1];
        const std::string seconds = timestamp.size() >= kMillisecondDigits
                                        ? timestamp.substr(0, timestamp.size() - kMillisecondDigits)
                                        : timestamp;
        const Engine::Int64 age = AuthClock::nowSeconds() - readLeadingInt(seconds);
        if (age > kMaxCodeAgeSeconds) {
            mLogger.error("Auth verfiy error: [code timestamp is invaild]%s.",
                          traceDigest(code).c_str());
            return true;
        }
        result->mAccount = "dvexios_" + fields[0];
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    // Set at start-up
    std::string mAppKey;  // kept; the check does not use it
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_DvexIos, "AT_DvexIOS", false);
