#include <hiredis/hiredis.h>
#include <json/json.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/StringUtils.h"
#include "Projects/Gatehost/AuthSystemHandler.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

constexpr int kDefaultRedisPort = 6379;
constexpr int kMaxPort = 65535;
// Connect time-out of the token store: 1.5 s.
constexpr long kConnectTimeoutSeconds = 1;
constexpr long kConnectTimeoutMicros = 500000;
// Command time-out: a store that hangs (stopped, not dead) fails the transfer after this long
// instead of holding the worker. Options member Internal_CommandTimeoutMs.
constexpr const char* kCommandTimeoutOption = "Internal_CommandTimeoutMs";
constexpr long kDefaultCommandTimeoutMs = 2000;
constexpr long kMaxCommandTimeoutMs = 3600L * 1000;
constexpr std::size_t kMaxTimeoutDigits = 7;
constexpr long kMicrosPerMs = 1000;
constexpr long kMsPerSecond = 1000;

// Splits "host" or "host:port" (one colon, digits after it); false for a bad port.
bool splitHostPort(const std::string& text, std::string& host, int& port) {
    host = text;
    port = kDefaultRedisPort;
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || text.find(':') != colon) return true;
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
        digits.size() > 5)
        return false;
    port = std::atoi(digits.c_str());
    host = text.substr(0, colon);
    return port > 0 && port <= kMaxPort;
}

// Channel Internal: the code is a one-time login token in the Redis token store, whose value
// is the account. The token is taken and removed in one atomic step (GETDEL), so two requests
// racing for one token log in only once. Worker thread only after startup.
class AuthSystemHandler_Internal : public AuthSystemHandler {
public:
    AuthSystemHandler_Internal() : mLogger("Handler_Internal") {}
    ~AuthSystemHandler_Internal() override { disconnect(); }

    // verifyUrl is the store's host, optionally followed by ":port" (default 6379).
    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        mIsDebug = isDebug;
        if (!splitHostPort(verifyUrl ? verifyUrl : "", mHost, mPort)) {
            mLogger.log("Redis connection error: %s", "bad port in the store address");
            return false;
        }
        if (!readCommandTimeout(options)) return false;
        mLogger.log("Start connect to redis...");
        if (!connect()) return false;
        mLogger.log("Connected to redis.");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        if (!mRedis && !connect()) return false;  // the worker tries again later
        redisReply* reply = static_cast<redisReply*>(
            redisCommand(mRedis, "GETDEL %b", identifyCode, std::strlen(identifyCode)));
        if (!reply) {
            // The connection is broken for good, or the store did not answer in time (a late
            // answer would be taken for the next command's); reopen it on the next attempt.
            mLogger.error("Redis command failed: %s",
                          Engine::StringUtils::logText(mRedis->errstr).c_str());
            disconnect();
            return false;
        }
        if (reply->type == REDIS_REPLY_STRING) {
            result->mAccount.assign(reply->str, reply->len);
            result->mResult = AuthSystem::RT_Ok;
        } else {
            if (reply->type == REDIS_REPLY_ERROR)
                mLogger.error("Redis refused the lookup of %s: %s",
                              traceDigest(identifyCode).c_str(),
                              Engine::StringUtils::logText(reply->str, reply->len).c_str());
            result->mResult = AuthSystem::RT_AuthFailed;
        }
        freeReplyObject(reply);
        return true;
    }

private:
    bool connect() {
        timeval timeout{kConnectTimeoutSeconds, kConnectTimeoutMicros};
        mRedis = redisConnectWithTimeout(mHost.c_str(), mPort, timeout);
        if (!mRedis) {
            mLogger.log("Redis initialize failed.");
            return false;
        }
        if (mRedis->err) {
            mLogger.log("Redis connection error: %s",
                        Engine::StringUtils::logText(mRedis->errstr).c_str());
            disconnect();
            return false;
        }
        const timeval commandTimeout{mCommandTimeoutMs / kMsPerSecond,
                                     (mCommandTimeoutMs % kMsPerSecond) * kMicrosPerMs};
        if (redisSetTimeout(mRedis, commandTimeout) != REDIS_OK) {
            mLogger.log("Redis connection error: %s", "cannot set the command time-out");
            disconnect();
            return false;
        }
        return true;
    }

    // A whole number of milliseconds, 1 .. one hour; absent: the default.
    bool readCommandTimeout(const Json::Value& options) {
        const std::string text = readOption(options, kCommandTimeoutOption);
        if (text.empty()) {
            mCommandTimeoutMs = kDefaultCommandTimeoutMs;
            return true;
        }
        const bool digits = text.size() <= kMaxTimeoutDigits &&
                            text.find_first_not_of("0123456789") == std::string::npos;
        const long value = digits ? std::atol(text.c_str()) : 0;
        if (value < 1 || value > kMaxCommandTimeoutMs) {
            mLogger.error("%s must be a number of milliseconds from 1 to %ld.",
                          kCommandTimeoutOption, kMaxCommandTimeoutMs);
            return false;
        }
        mCommandTimeoutMs = value;
        return true;
    }

    void disconnect() {
        if (mRedis) redisFree(mRedis);
        mRedis = nullptr;
    }

    redisContext* mRedis = nullptr;
    bool mIsDebug = false;
    Engine::ConsoleLogger mLogger;
    // Set at start-up
    std::string mHost;
    int mPort = kDefaultRedisPort;
    long mCommandTimeoutMs = kDefaultCommandTimeoutMs;
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Internal, "AT_Internal", true);
